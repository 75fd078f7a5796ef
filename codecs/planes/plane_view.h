#pragma once

// The checked view through which the library reaches plane memory: a start, bytes per line, rows, the
// bytes of each row that hold samples, and the end of the buffer the plane lives in. A view that would
// reach past its buffer's end cannot be made (the factory gives an invalid view), and every narrower view
// (a rectangle, one row) is derived from a valid one with the same checks, so no caller computes an offset
// into plane memory on its own.

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "codecs/planes/plane_geometry.h"

namespace tarn::planes {

/// `Byte` is `uint8_t` for memory the holder may write, `const uint8_t` for memory it only reads.
template <typename Byte>
class BasicPlaneView {
public:
    /// An invalid view: no memory, 0 rows.
    BasicPlaneView() = default;

    /// `rows` rows of `rowBytes` bytes, `stride` bytes apart, from `data`, in a buffer that ends at `end`
    /// (one past its last byte). Invalid when data or end is null, an argument is negative or above
    /// INT32_MAX, a row is longer than the stride, or the rows reach past `end`. An empty view (0 rows or
    /// 0 bytes per row) is valid when `data` lies inside the buffer.
    static BasicPlaneView over(Byte* data, const void* end, int64_t stride, int64_t rowBytes, int64_t rows)
    {
        const auto* last = static_cast<const uint8_t*>(end);
        const int64_t spanned = spannedBytes(stride, rowBytes, rows);
        if (!data || !last || spanned < 0 || reinterpret_cast<const uint8_t*>(data) > last)
            return BasicPlaneView();
        if (spanned > last - reinterpret_cast<const uint8_t*>(data))
            return BasicPlaneView();
        BasicPlaneView view;
        view.m_data = data;
        view.m_end = const_cast<Byte*>(reinterpret_cast<const Byte*>(last));
        view.m_stride = static_cast<int>(stride);
        view.m_rowBytes = static_cast<int>(rowBytes);
        view.m_rows = static_cast<int>(rows);
        return view;
    }

    /// As `over`, for a buffer of `bufferBytes` bytes starting at `data`.
    static BasicPlaneView inBuffer(Byte* data, int64_t bufferBytes, int64_t stride, int64_t rowBytes, int64_t rows)
    {
        if (!data || bufferBytes < 0)
            return BasicPlaneView();
        return over(data, reinterpret_cast<const uint8_t*>(data) + bufferBytes, stride, rowBytes, rows);
    }

    /// A view whose buffer ends with its last row: for memory a caller hands over as a pointer and a
    /// stride only, vouching for the rows. Invalid on the same conditions as `over`.
    static BasicPlaneView spanning(Byte* data, int64_t stride, int64_t rowBytes, int64_t rows)
    {
        return inBuffer(data, spannedBytes(stride, rowBytes, rows), stride, rowBytes, rows);
    }

    /// A read-only view of the same memory.
    operator BasicPlaneView<const uint8_t>() const
    {
        BasicPlaneView<const uint8_t> view;
        view.m_data = m_data;
        view.m_end = m_end;
        view.m_stride = m_stride;
        view.m_rowBytes = m_rowBytes;
        view.m_rows = m_rows;
        view.m_rowRoom = m_rowRoom;
        return view;
    }

    bool isValid() const { return m_data != nullptr; }
    explicit operator bool() const { return isValid(); }

    Byte* data() const { return m_data; }  ///< First byte of row 0 (null when invalid).
    int stride() const { return m_stride; }  ///< Bytes from one row to the next.
    int rowBytes() const { return m_rowBytes; }  ///< Bytes of each row that belong to the view.
    int rows() const { return m_rows; }  ///< Number of rows.
    const uint8_t* bufferEnd() const { return reinterpret_cast<const uint8_t*>(m_end); }  ///< End of the buffer.

    /// Start of row r, or null when r is not a row of the view.
    Byte* row(int64_t r) const
    {
        if (!m_data || r < 0 || r >= m_rows)
            return nullptr;
        return m_data + r * m_stride;
    }

    /// The rectangle of `h` rows of `w` bytes from byte column x of row y: invalid unless it lies inside
    /// this view. A rectangle that ends at the view's right edge keeps the view's row room.
    BasicPlaneView window(int64_t x, int64_t y, int64_t w, int64_t h) const
    {
        if (!m_data || x < 0 || y < 0 || w < 0 || h < 0 || x > m_rowBytes || y > m_rows || w > m_rowBytes - x ||
            h > m_rows - y)
            return BasicPlaneView();
        BasicPlaneView view = over(m_data + y * m_stride + x, m_end, m_stride, w, h);
        if (view.isValid() && x + w == m_rowBytes)
            view.m_rowRoom = m_rowRoom;
        return view;
    }

    /// The same view, with the bytes from each row's end up to the next row (the line padding) marked as
    /// free to overwrite: for memory whose padding holds no samples of anyone's.
    BasicPlaneView withPaddingWritable() const
    {
        BasicPlaneView view = *this;
        if (m_data)
            view.m_rowRoom = m_stride - m_rowBytes;
        return view;
    }

    /// Bytes after each row that may be overwritten (0 unless marked by withPaddingWritable); for the last
    /// row no further than the buffer's end.
    int64_t rowRoom() const
    {
        if (!m_data || m_rows == 0)
            return 0;
        const int64_t tail = tailBytes();
        return m_rowRoom < tail ? m_rowRoom : tail;
    }

    /// Bytes of the buffer after the last row's bytes (what a reader may step into past the last row).
    int64_t tailBytes() const
    {
        if (!m_data)
            return 0;
        const int64_t spanned = m_rows == 0 ? 0 : spannedBytes(m_stride, m_rowBytes, m_rows);
        return (reinterpret_cast<const uint8_t*>(m_end) - reinterpret_cast<const uint8_t*>(m_data)) - spanned;
    }

private:
    template <typename>
    friend class BasicPlaneView;

    Byte* m_data = nullptr;
    Byte* m_end = nullptr;
    int m_stride = 0;
    int m_rowBytes = 0;
    int m_rows = 0;
    int m_rowRoom = 0;
};

using PlaneView = BasicPlaneView<const uint8_t>;  ///< Plane memory that is only read.
using MutablePlaneView = BasicPlaneView<uint8_t>;  ///< Plane memory that is written.

/// Copies `from` into `to` row by row (one block when both are contiguous). False, nothing copied, unless
/// both are valid and have the same rows and bytes per row.
bool copyRows(const PlaneView& from, const MutablePlaneView& to);

/// Sets every byte of the view's rows to `value`. False for an invalid view.
bool fillRows(const MutablePlaneView& view, uint8_t value);

}  // namespace tarn::planes
