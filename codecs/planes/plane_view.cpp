/*
 * Copies and fills plane rows through checked views, touching only each row's rowBytes bytes, so
 * line padding is left as it was.
 */
#include "codecs/planes/plane_view.h"

namespace tarn::planes {

bool copyRows(const PlaneView& from, const MutablePlaneView& to)
{
    if (!from || !to || from.rows() != to.rows() || from.rowBytes() != to.rowBytes())
        return false;
    const size_t rowBytes = static_cast<size_t>(from.rowBytes());
    if (from.rows() == 0 || rowBytes == 0)
        return true;
    // Equal strides and row widths mean back-to-back rows, so one memcpy covers them all: for
    // example, 4 rows of 16 bytes as 64 bytes.
    if (from.stride() == from.rowBytes() && to.stride() == to.rowBytes()) {
        std::memcpy(to.data(), from.data(), rowBytes * static_cast<size_t>(from.rows()));
        return true;
    }
    for (int r = 0; r < from.rows(); ++r)
        std::memcpy(to.row(r), from.row(r), rowBytes);
    return true;
}

bool fillRows(const MutablePlaneView& view, uint8_t value)
{
    if (!view)
        return false;
    for (int r = 0; r < view.rows(); ++r)
        std::memset(view.row(r), value, static_cast<size_t>(view.rowBytes()));
    return true;
}

}  // namespace tarn::planes
