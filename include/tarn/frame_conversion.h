#pragma once

/// Conversions between QImage and frames, and the image header a decoded frame carries.

#include <QImage>

#include <tarn/export.h>
#include <tarn/util/image.h>
#include <tarn/video_frame.h>

namespace tarn {

/// Draws `image` into the separate-plane YUV frame `frame` with its top-left corner at (x, y) (a negative
/// coordinate counts from the right or bottom edge), reducing its height by `verticalDivisor` (1: as is,
/// 2: every two image rows become one frame row).
///
/// Accepted image formats: Format_RGB32, Format_ARGB32 and Format_RGB888 (anything else gives false).
/// The frame is drawn as 4:2:2 when it is Format_YUV422P and as 4:2:0 otherwise.
/// Without `enlarge` only the part of the image that lands inside the frame is drawn (nothing, and true,
/// when the position lies outside). With `enlarge` a frame too small for the image is first replaced by a
/// larger copy (old picture top-left, black luma and neutral chroma elsewhere, same scale) and the whole
/// image is drawn; `frame` then refers to a new implementation.
/// The frame is left mapped when it was mapped on entry (mapped read-write: a frame mapped in another mode
/// is remapped), else unmapped. Returns false for a null image or frame, a verticalDivisor below 1, an
/// unsupported format, a frame that cannot be mapped for writing, or no conversion.
/// Uses a per-thread cached scaler context (any thread may call; one call at a time per thread).
/// The unsigned int argument has no effect.
TARN_CODECS_EXPORT bool qimage2videoFrame(const QImage& image, VideoFrame& frame, int x, int y, bool enlarge,
                                          unsigned int unused, int verticalDivisor);

/// Copies the alpha channel of a 32-bit `image` (other formats with alpha are converted first) into the
/// alpha plane of `frame`, sample for sample. False, without mapping the frame, when the image is null or
/// has no alpha channel, or when the caller has mapped the frame read-only (nothing is written through
/// that mapping, which stays as it is); false when the frame cannot be mapped for writing, has no alpha
/// plane of its size in its memory, or the sizes differ. A frame the caller mapped for writing is written
/// and stays mapped; any other frame is mapped here and unmapped afterwards.
TARN_CODECS_EXPORT bool qImageAlphaChannel2videoFrame(const QImage& image, VideoFrame& frame);

/// Recovers the network image header of the image `frame` was decoded from, out of the record the decoder
/// worker attaches to every frame: the image's own attached data goes into `header` (setAttachedData), the
/// image size into `imageSize` when the record holds one, and the header bytes through loadFromData.
/// True only when the header bytes are present and load; false for missing, truncated, oversized or garbage
/// records (imageSize may have been written). Never reads outside the attached data.
TARN_CODECS_EXPORT bool getImageHeader(tarn::ImageHeader& header, const VideoFrame& frame, unsigned int& imageSize);

/// The same as a value: a default header filled as far as the record allows; `*imageSize` (when not null)
/// gets the image size, 0 when the record has none.
TARN_CODECS_EXPORT tarn::ImageHeader getImageHeader(const VideoFrame& frame, unsigned int* imageSize = nullptr);

/// The image size of the record attached to `frame`; 0 when the record is shorter or absent.
TARN_CODECS_EXPORT unsigned int getImageSize(const VideoFrame& frame);

}  // namespace tarn
