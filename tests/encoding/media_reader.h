#pragma once

// Reads files back through libavformat/libavcodec directly, independent of the code under test.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace tarn::test {

struct StreamReport {
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    AVCodecID codec = AV_CODEC_ID_NONE;
    int width = 0;
    int height = 0;
    int sampleRate = 0;
    int channels = 0;
    AVRational timeBase{0, 1};
    AVRational frameRate{0, 1};   ///< average frame rate as the demuxer sees it
    int64_t packets = 0;
    std::vector<int64_t> packetPts;  ///< in file order, stream time base
    std::vector<int64_t> packetDts;  ///< in file order, stream time base (AV_NOPTS_VALUE where absent)
    double firstSeconds = 0;         ///< earliest presentation time
    double endSeconds = 0;           ///< latest presentation time + duration
    double seconds() const { return endSeconds - firstSeconds; }
};

struct MediaReport {
    bool opened = false;
    std::string formatName;
    std::vector<StreamReport> streams;
    const StreamReport* first(AVMediaType type) const;
};

/// Every stream and every packet of a file.
MediaReport readMedia(const std::string& path);

/// A decoded picture as tight YUV 4:2:0 planes.
struct Picture {
    int width = 0;
    int height = 0;
    double seconds = 0;  ///< when the file shows it (decodeVideo only; NaN when the file does not say)
    std::vector<uint8_t> y, u, v;
};

/// Every picture of the first video stream, in presentation order, in limited range (full-range pictures,
/// as JPEG files hold them, are converted the way a player would, so that they compare with the input).
std::vector<Picture> decodeVideo(const std::string& path);

/// The mean colour (R, G, B, 0-255) of the first picture of a file as a player shows it: converted to RGB
/// with BT.601 and the range the file gives, in double precision.
std::array<double, 3> meanColour(const std::string& path);

/// Every audio sample of the first audio stream as interleaved floats in -1..1; `channels` and `rate` are
/// set from the stream.
std::vector<float> decodeAudio(const std::string& path, int& channels, int& rate);

/// The pictures of a raw elementary stream file (Annex B H.264, MPEG-4 ...), cut by FFmpeg's parser.
std::vector<std::vector<uint8_t>> splitPictures(const std::string& path, AVCodecID codec);

/// Decodes whole pictures given in decode order with libavcodec alone; every picture in output order.
std::vector<Picture> decodePictures(const std::vector<std::vector<uint8_t>>& units, AVCodecID codec);

/// Collects FFmpeg's own log messages (warning level and above) while alive, then restores the level and
/// FFmpeg's default log output. One at a time.
class FFmpegLogCapture {
public:
    FFmpegLogCapture();
    ~FFmpegLogCapture();
    std::vector<std::string> messages() const;

private:
    int m_oldLevel;
};

/// Peak signal-to-noise ratio in dB of two planes of equal size (99 for identical planes).
double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

}  // namespace tarn::test
