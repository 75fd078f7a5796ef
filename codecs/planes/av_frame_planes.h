#pragma once

// Checked views of the planes of an FFmpeg AVFrame (a decoder's picture, an encoder's input picture).

#include "codecs/planes/plane_view.h"
#include "codecs/planes/swscale_rows.h"

struct AVFrame;

namespace tarn::planes {

/// The shape of `frame` from its own format, width and height (describePicture); false when refused.
bool describeFrame(const AVFrame& frame, PictureShape& shape);

/// Views of the frame's planes in `shape` (rows and row bytes of the frame's size in its format or one of
/// the same layout, such as the limited-range twin of a full-range format), at the frame's line sizes.
/// A plane's buffer ends where the reference-counted buffer holding it ends; for a frame without such
/// buffers, at the end of the plane's own rows (av_image_fill_plane_sizes). False, with invalid views, when
/// a plane is missing, has a negative line size or does not fit its buffer.
bool viewFrame(const AVFrame& frame, const PictureShape& shape, PlaneView views[4]);
bool viewFrame(AVFrame& frame, const PictureShape& shape, MutablePlaneView views[4]);

/// The levels of a decoder's picture: full when it says so (color_range) or its format is a yuvj one.
ColorRange rangeOfFrame(const AVFrame& frame);

/// The whole frame as a picture libswscale reads, in `layout` (its own format, or one of the same layout),
/// in its range (rangeOfFrame); a yuvj layout is given as its plain twin. False when the layout or size is
/// refused or a plane does not fit its buffer.
bool sourceOfFrame(const AVFrame& frame, AVPixelFormat layout, SwsSource& picture);

}  // namespace tarn::planes
