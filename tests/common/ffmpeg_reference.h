#pragma once

// FFmpeg's own decoding of a file, as an independent reference: the MD5 column of
// `ffmpeg -f framemd5 -pix_fmt <pixelFormat>` for the first video stream, every frame passed through.

#include <cstdint>
#include <string>
#include <vector>

class QImage;

namespace tarn::test {

/// `scalerFlags`, when not empty, is passed as -sws_flags (e.g. "bilinear"), for conversions made the same way.
std::vector<std::string> ffmpegFrameMd5(const std::string& path, const std::string& pixelFormat = "yuv420p",
                                        const std::string& scalerFlags = std::string());

/// FFmpeg's own rendering of every picture of the file's first video stream, converted to `pixelFormat`
/// (e.g. "rgb24") the way the ffmpeg command does it, as raw bytes, pictures back to back.
std::vector<uint8_t> ffmpegRawVideo(const std::string& path, const std::string& pixelFormat);

/// The largest difference of any colour component between an image and packed RGB bytes of its size (one
/// picture of ffmpegRawVideo(path, "rgb24")).
int largestRgbDifference(const QImage& image, const uint8_t* rgb);

/// Runs an ffmpeg command line (arguments after "ffmpeg -nostdin -hide_banner -loglevel error -y"); true
/// when it succeeded. For fixtures made at test time.
bool runFfmpeg(const std::string& arguments);

/// For each picture FFmpeg outputs from the file's first video stream, in output order, its position in
/// decoding order (ffprobe's coded_picture_number; H.264).
std::vector<int> ffprobeCodedOrder(const std::string& path);

/// The pixel format in which FFmpeg's framemd5 sees the bytes the decoder outputs for a committed sample,
/// or "" where FFmpeg would resample differently (4:2:2 to 4:2:0) or count differently (its MxPEG clip
/// demuxer).
std::string framemd5PixelFormat(const std::string& sampleFile);

}  // namespace tarn::test
