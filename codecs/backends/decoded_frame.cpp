/*
 * Builds DecodedFrames and their planes. In every constructed or moved-from frame, each plane slot
 * holds a Plane with a Buffer, so plane(i).data can be followed without a null check. The sized
 * constructor lays out tight planes as describeDecoded gives them.
 */
#include <tarn/codec_types.h>

#include <limits>

#include "codecs/backends/decoded_frame_planes.h"

namespace tarncodecs {
namespace {

std::unique_ptr<Plane> allocatePlane(uint64_t stride, uint64_t rows)
{
    // The product is taken in 64 bits. A 1920-byte stride over 1080 rows gives 2,073,600 bytes,
    // which Buffer::allocate reserves as 2,280,960. A zero or over-large product gives an empty
    // buffer, and the stride is kept only in the zero case.
    const uint64_t bytes = stride * rows;
    if (bytes == 0 || bytes > std::numeric_limits<uint32_t>::max())
        return std::make_unique<Plane>(std::make_unique<Buffer>(), bytes == 0 ? static_cast<uint32_t>(stride) : 0);
    return std::make_unique<Plane>(Buffer::allocate(static_cast<uint32_t>(bytes)), static_cast<uint32_t>(stride));
}

DecodedFrame::Planes emptyPlanes()
{
    DecodedFrame::Planes planes;
    for (auto& plane : planes)
        plane = std::make_unique<Plane>();
    return planes;
}

}  // namespace

DecodedFrame::DecodedFrame() : m_planes(emptyPlanes()) {}

DecodedFrame::DecodedFrame(uint32_t width, uint32_t height, DecodedPixelFormat format, Planes planes)
    : m_planes(std::move(planes)), m_width(width), m_height(height), m_pixelFormat(format), m_valid(true)
{
    for (auto& plane : m_planes) {
        // A null plane passed in is replaced by an empty one.
        if (!plane)
            plane = std::make_unique<Plane>();
    }
}

DecodedFrame::DecodedFrame(uint32_t width, uint32_t height, DecodedPixelFormat format)
    : m_planes(emptyPlanes()), m_width(width), m_height(height), m_pixelFormat(format), m_valid(true)
{
    // Tight planes of the layout's rows and row bytes. NV12 has a layout but no allocation rule here.
    tarn::planes::PictureShape shape;
    // For NV12, or for a format with no layout, the frame stays valid but its planes stay empty.
    if (format == PixelNV12 || !_private::describeDecoded(format, width, height, shape))
        return;
    for (int i = 0; i < shape.planeCount; ++i)
        m_planes[static_cast<size_t>(i)] = allocatePlane(shape.planes[i].rowBytes, shape.planes[i].rows);
}

DecodedFrame::DecodedFrame(DecodedFrame&& other) noexcept
    : m_planes(std::move(other.m_planes)),
      m_width(other.m_width),
      m_height(other.m_height),
      m_pixelFormat(other.m_pixelFormat),
      m_valid(other.m_valid),
      m_tag(other.m_tag),
      m_colorRange(other.m_colorRange)
{
    // The source is left like a default frame: fresh empty planes, invalid, untagged and in studio
    // range.
    other.m_planes = emptyPlanes();
    other.m_width = 0;
    other.m_height = 0;
    other.m_pixelFormat = PixelNone;
    other.m_valid = false;
    other.m_tag = 0;
    other.m_colorRange = tarn::ColorRange::Studio;
}

DecodedFrame& DecodedFrame::operator=(DecodedFrame&& other) noexcept
{
    // A self-move leaves the frame unchanged. Without this check, the resets below would empty it.
    if (this != &other) {
        m_planes = std::move(other.m_planes);
        m_width = other.m_width;
        m_height = other.m_height;
        m_pixelFormat = other.m_pixelFormat;
        m_valid = other.m_valid;
        m_tag = other.m_tag;
        m_colorRange = other.m_colorRange;
        other.m_planes = emptyPlanes();
        other.m_width = 0;
        other.m_height = 0;
        other.m_pixelFormat = PixelNone;
        other.m_valid = false;
        other.m_tag = 0;
        other.m_colorRange = tarn::ColorRange::Studio;
    }
    return *this;
}

DecodedFrame::~DecodedFrame() = default;

}  // namespace tarncodecs
