// VideoFrameQt: mapping and row access.

#include <tarn/video_frame_qt.h>

#include "codecs/frames/plane_access.h"

namespace tarn {
namespace {

// bits() is null for a plane that is not mapped, so such a plane yields null rather than an offset
// from null.
uchar* rowOf(QVideoFrame& plane, int y)
{
    uchar* bits = plane.bits();
    return bits ? bits + static_cast<ptrdiff_t>(y) * plane.bytesPerLine() : nullptr;
}

}  // namespace

uchar* VideoFrameQt::lineY(int y) const
{
    return rowOf(m_planeY, y);
}

uchar* VideoFrameQt::lineU(int y) const
{
    return rowOf(m_planeU, y);
}

uchar* VideoFrameQt::lineV(int y) const
{
    return rowOf(m_planeV, y);
}

bool VideoFrameQt::map(QAbstractVideoBuffer::MapMode mode)
{
    // A packed frame maps only its single plane.
    if (!m_separatePlanes)
        return frameops::mapPlane(m_planeY, mode);

    // All or nothing: a failure unmaps what this call mapped, so no caller sees a half-mapped frame.
    QVideoFrame* order[] = {&m_planeU, &m_planeV, &m_planeA, &m_planeY};
    QVideoFrame* mapped[4] = {};
    int mappedCount = 0;
    for (QVideoFrame* plane : order) {
        // An invalid alpha plane, as in three-plane frames, is skipped rather than counted as a
        // failure.
        if (plane == &m_planeA && !m_planeA.isValid())
            continue;
        if (!frameops::mapPlane(*plane, mode)) {
            for (int i = 0; i < mappedCount; ++i)
                mapped[i]->unmap();
            return false;
        }
        mapped[mappedCount++] = plane;
    }
    return true;
}

bool VideoFrameQt::map() const
{
    return const_cast<VideoFrameQt*>(this)->map(QAbstractVideoBuffer::ReadOnly);
}

bool VideoFrameQt::mapIfNotMapped(QAbstractVideoBuffer::MapMode mode)
{
    return isMapped() || map(mode);
}

bool VideoFrameQt::mapIfNotMapped() const
{
    return isMapped() || map();
}

bool VideoFrameQt::isMapped() const
{
    // For separate planes, the alpha plane does not enter the answer.
    if (!m_separatePlanes)
        return m_planeY.isMapped();
    return m_planeY.isMapped() && m_planeU.isMapped() && m_planeV.isMapped();
}

void VideoFrameQt::unmap()
{
    // Planes are released in the reverse of the order map() maps them: Y, A, V, then U.
    if (m_planeY.isMapped())
        m_planeY.unmap();
    if (!m_separatePlanes)
        return;
    if (m_planeA.isValid() && m_planeA.isMapped())
        m_planeA.unmap();
    if (m_planeV.isMapped())
        m_planeV.unmap();
    if (m_planeU.isMapped())
        m_planeU.unmap();
}

void VideoFrameQt::unmap() const
{
    // Unlike the non-const form, each plane is unmapped without checking isMapped, and on a packed
    // frame U and V are unmapped too.
    m_planeY.unmap();
    if (m_planeA.isValid())
        m_planeA.unmap();
    m_planeV.unmap();
    m_planeU.unmap();
}

}  // namespace tarn
