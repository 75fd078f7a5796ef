#pragma once

// Reads files back through libavformat/libavcodec directly, independent of the code under test.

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
    std::vector<uint8_t> y, u, v;
};

/// Every picture of the first video stream, in presentation order.
std::vector<Picture> decodeVideo(const std::string& path);

/// Every audio sample of the first audio stream as interleaved floats in -1..1; `channels` and `rate` are
/// set from the stream.
std::vector<float> decodeAudio(const std::string& path, int& channels, int& rate);

/// Peak signal-to-noise ratio in dB of two planes of equal size (99 for identical planes).
double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

}  // namespace tarn::test
