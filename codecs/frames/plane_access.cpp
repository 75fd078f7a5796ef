#include "codecs/frames/plane_access.h"

#include <algorithm>
#include <cstring>

namespace tarn::frameops {

int normalisedAlignment(int64_t align)
{
    constexpr int64_t kLargest = 65536;
    if (align >= kLargest)
        return static_cast<int>(kLargest);
    int power = 1;
    while (power < align)
        power *= 2;
    return power;
}

bool planeBytesCover(const QVideoFrame& plane, int64_t xBytes, int y, int64_t bytesPerRow, int rows)
{
    if (!plane.bits() || xBytes < 0 || y < 0 || bytesPerRow < 0 || rows < 0)
        return false;
    if (rows == 0 || bytesPerRow == 0)
        return true;
    const int64_t stride = plane.bytesPerLine();
    if (stride < 1 || xBytes + bytesPerRow > stride)
        return false;
    const int64_t end = (static_cast<int64_t>(y) + rows - 1) * stride + xBytes + bytesPerRow;
    return end <= plane.mappedBytes();
}

bool planeCovers(const QVideoFrame& plane, int x, int y, int w, int h)
{
    if (x < 0 || y < 0 || w < 0 || h < 0)
        return false;
    if (static_cast<int64_t>(x) + w > plane.width() || static_cast<int64_t>(y) + h > plane.height())
        return false;
    return planeBytesCover(plane, x, y, w, h);
}

void fillPlaneClipped(QVideoFrame& plane, int x, int y, int w, int h, unsigned char value)
{
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int64_t right = std::min<int64_t>(static_cast<int64_t>(x) + w, plane.width());
    const int64_t bottom = std::min<int64_t>(static_cast<int64_t>(y) + h, plane.height());
    if (right <= left || bottom <= top)
        return;
    const int width = static_cast<int>(right - left);
    const int height = static_cast<int>(bottom - top);
    if (!planeCovers(plane, left, top, width, height))
        return;
    uchar* row = plane.bits() + static_cast<int64_t>(top) * plane.bytesPerLine() + left;
    for (int r = 0; r < height; ++r, row += plane.bytesPerLine())
        std::memset(row, value, static_cast<size_t>(width));
}

}  // namespace tarn::frameops
