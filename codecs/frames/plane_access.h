#pragma once

// Small checks shared by the frame operations: every pixel access of a plane is first proven to lie inside
// what the plane reports (size, bytes per line, mapped bytes), so frames assembled from arbitrary Qt video
// frames cannot lead an operation outside their memory.

#include <cstdint>

#include <QVideoFrame>

namespace tarn::frameops {

/// The alignment an operation uses for `align`: a power of two from 1 to 65536 (0, negatives and
/// non-powers are raised to the next power of two; larger values are capped).
int normalisedAlignment(int64_t align);

/// Whether the mapped plane has a pixel pointer and its rectangle (x, y, w, h), in bytes of one-byte
/// samples, lies inside its size and inside its mapped bytes. An empty rectangle is covered when x and y
/// lie within 0..size.
bool planeCovers(const QVideoFrame& plane, int x, int y, int w, int h);

/// Like planeCovers, for `bytesPerRow` bytes from byte column `xBytes` of `rows` rows from row `y`,
/// ignoring the plane's pixel width (for planes of several bytes per pixel).
bool planeBytesCover(const QVideoFrame& plane, int64_t xBytes, int y, int64_t bytesPerRow, int rows);

/// Sets a rectangle of a mapped one-byte plane to `value`, clipped to the plane; nothing when the plane
/// is not mapped.
void fillPlaneClipped(QVideoFrame& plane, int x, int y, int w, int h, unsigned char value);

}  // namespace tarn::frameops
