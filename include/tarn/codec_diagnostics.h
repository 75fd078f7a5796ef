#pragma once

/// Diagnostics of the codec layer: which back end serves which codec kind, and a dump of a decoded
/// frame to an uncompressed bitmap file. Nothing in the library calls them; hosts and tools do.
/// Every function may be called from any thread (each call uses only its own objects).

#include <iosfwd>
#include <string>

#include <tarn/codec_types.h>
#include <tarn/export.h>

namespace tarncodecs {

/// Writes the decoder information table to standard output (flushed):
///
///     Decoder info:
///     \tSoftware decoding: 
///     \t\tH264 format \t-> FFMpeg decoder        (one line per codec kind 1..9)
///     \tHardware decoding: 
///     \t\tH264 format \t-> No decoder            (one line per codec kind 1..9)
TARN_CODECS_EXPORT void printDecoderInfo();
/// The same table written to `out`.
TARN_CODECS_EXPORT void printDecoderInfo(std::ostream& out);

/// Converts `frame` to another layout of the same size through libswscale (bicubic, which for a
/// same-size conversion only matters for chroma resampling). YUV samples are read in the frame's colour
/// range; a YUV result keeps those levels and that range. Returns a new valid frame owning its
/// planes, or a default (invalid) frame when `frame` is invalid, its planes are too small for its size
/// and format, or either format has no layout (PixelNone, 1, 4). Does not modify `frame`.
TARN_CODECS_EXPORT DecodedFrame convertDecodedFrame(const DecodedFrame& frame, DecodedPixelFormat format);

/// Writes `frame` to `path` as an uncompressed 24-bit bitmap, converting it to PixelBGR24 first when it
/// is in another format (YUV samples read in the frame's colour range). Layout: 14-byte file header ("BM", file size = pixel bytes + 1078, two zero
/// reserved words, pixel offset 1078), 40-byte information header (size 40, width, minus the height so
/// rows run top-down, 1 plane, 24 bits per pixel, all further fields 0), 1024 zero bytes, then
/// 3 x width bytes per row with no row padding. The file is created or truncated.
/// Returns true when every write and the close succeeded; false (and no file is written) when the
/// frame is invalid or cannot be converted, false when the file cannot be written.
TARN_CODECS_EXPORT bool dumpFrameToBitmap(const DecodedFrame& frame, const std::string& path);

}  // namespace tarncodecs
