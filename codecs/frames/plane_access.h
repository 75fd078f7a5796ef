#pragma once

// The frame code's only way into plane memory: checked views (codecs/planes/plane_view.h) of mapped Qt
// video frames, and the pictures libswscale reads from and writes into a frame's rectangle. A plane whose
// reported geometry does not fit its mapped bytes gives no view, so frames assembled from arbitrary Qt
// video frames or buffers cannot lead an operation outside their memory.

#include <QImage>
#include <QVideoFrame>

#include <tarn/pixel_format.h>

#include "codecs/planes/plane_view.h"
#include "codecs/planes/swscale_rows.h"

namespace tarn {
class VideoFrameQt;
}

namespace tarn::frameops {

/// Maps a plane as QVideoFrame::map does, but refuses what Qt cannot map: for Format_YUV420P, Format_YV12
/// and Format_YUV422P Qt derives the chroma planes by dividing by their row count, which is 0 for a plane
/// under 2 rows (under 1 for 4:2:2) and would stop the process.
bool mapPlane(QVideoFrame& plane, QAbstractVideoBuffer::MapMode mode);

/// A mapped plane read one byte per sample: height rows of width bytes at its bytes per line, inside its
/// mapped bytes. Invalid when the plane is not mapped or its geometry does not fit what it mapped.
planes::PlaneView readView(const QVideoFrame& plane);

/// As readView, for writing: also invalid unless the plane is mapped WriteOnly or ReadWrite (a plane
/// mapped ReadOnly may share its memory with others, such as a QImage's pixels).
planes::MutablePlaneView writeView(const QVideoFrame& plane);

/// A mapped plane's bytes as one block (all mapped bytes as a single row), for byte-for-byte copies of
/// planes whose samples are wider than a byte. Invalid when the plane is not mapped.
planes::PlaneView mappedBlock(const QVideoFrame& plane);

/// An image's pixels: height rows of width × depth / 8 bytes at its bytes per line, inside its bytes.
planes::PlaneView imageView(const QImage& image);
planes::MutablePlaneView imageView(QImage& image);

/// The rectangle (x, y, w, h) of a mapped separate-plane frame as a picture in `layout` (Y at (x, y), U
/// and V at the chroma position, each plane sized as describePicture gives for w x h), in the frame's
/// colour range. False when the layout or size is refused, or a plane is missing or does not hold its
/// part of the rectangle. (Per-frame attributes that libswscale needs to know, beside the layout, are
/// filled in here.)
bool framePicture(const VideoFrameQt& frame, AVPixelFormat layout, int x, int y, int w, int h,
                  planes::SwsSource& picture);
/// As above for writing into a frame mapped for writing. With `paddingWritable` the line padding right
/// of rectangles that end at a plane's right edge may be overwritten (libswscale's overshoot).
bool framePicture(const VideoFrameQt& frame, AVPixelFormat layout, int x, int y, int w, int h,
                  bool paddingWritable, planes::SwsTarget& picture);

/// A coordinate that counts from the far edge when negative (position + extent), computed in 64 bits and
/// clamped to int: a frame may report any size.
int fromFarEdge(int position, int extent);

/// Sets a rectangle of a one-byte plane mapped for writing to `value`, clipped to the plane; nothing when
/// the plane is not so mapped or does not fit its memory.
void fillPlaneClipped(const QVideoFrame& plane, int x, int y, int w, int h, unsigned char value);

}  // namespace tarn::frameops
