#include "sample-media/sample_media.h"

#include <fstream>
#include <iterator>

#include "codecs/backends/ffmpeg_ptr.h"

namespace tarnsamples {

using namespace tarncodecs;

const std::vector<SampleMedia>& sampleMedia()
{
    static const std::vector<SampleMedia> samples = {
        {"h264_bframes_62x34.h264", H264, 'h', 62, 34, 10, "H.264 with B-frames"},
        {"h264_baseline_62x34.h264", H264, 'h', 62, 34, 10, "H.264 baseline, no reordering"},
        {"h265_62x34.hevc", H265, 'f', 62, 34, 10, "H.265 with B-frames"},
        {"mpeg2_61x31.m2v", MPEG2, 'M', 61, 31, 10, "MPEG-2 with B-frames"},
        {"mpeg4_61x31.m4v", MPEG4, 'm', 61, 31, 10, "MPEG-4 part 2 with B-frames"},
        {"mjpeg420_61x31.mjpeg", MJPEG, 'j', 61, 31, 10, "Motion JPEG 4:2:0"},
        {"mjpeg422_61x31.mjpeg", MJPEG, 'j', 61, 31, 10, "Motion JPEG 4:2:2"},
        {"mxpeg_61x31.mxg", MXPEG, 'x', 61, 31, 8, "MxPEG key frame and delta frames"},
    };
    return samples;
}

const SampleMedia* findSample(CodecKind kind)
{
    for (const auto& sample : sampleMedia()) {
        if (sample.kind == kind)
            return &sample;
    }
    return nullptr;
}

CodecKind codecKindOfCodecId(int codecId)
{
    switch (codecId) {
    case AV_CODEC_ID_H264: return H264;
    case AV_CODEC_ID_HEVC: return H265;
    case AV_CODEC_ID_JPEG2000: return JPEG2000;
    case AV_CODEC_ID_MPEG2VIDEO: return MPEG2;
    case AV_CODEC_ID_MPEG4: return MPEG4;
    case AV_CODEC_ID_MJPEG: return MJPEG;
    case AV_CODEC_ID_MXPEG: return MXPEG;
    default: return NONE;
    }
}

std::vector<std::vector<uint8_t>> splitJpegFrames(const std::vector<uint8_t>& data)
{
    std::vector<std::vector<uint8_t>> frames;
    const size_t size = data.size();
    size_t pos = 0;
    while (pos + 1 < size) {
        if (data[pos] != 0xFF || data[pos + 1] != 0xD8) {
            ++pos;
            continue;
        }
        const size_t start = pos;
        pos += 2;
        bool complete = false;
        while (pos + 1 < size) {
            if (data[pos] != 0xFF) {
                ++pos;
                continue;
            }
            const uint8_t marker = data[pos + 1];
            if (marker == 0xD9) {
                pos += 2;
                complete = true;
                break;
            }
            // Inside entropy-coded data FF 00 is a stuffed byte and FF D0..D7 a restart marker.
            if (marker == 0x00 || marker == 0xFF || (marker >= 0xD0 && marker <= 0xD7)) {
                pos += marker == 0xFF ? 1 : 2;
                continue;
            }
            if (pos + 3 >= size)
                break;
            const size_t length = (static_cast<size_t>(data[pos + 2]) << 8) | data[pos + 3];
            if (length < 2)
                break;
            pos += 2 + length;
        }
        if (!complete)
            break;
        frames.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(start),
                            data.begin() + static_cast<std::ptrdiff_t>(pos));
    }
    return frames;
}

namespace {

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

MediaPackets demux(const std::string& path)
{
    MediaPackets result;
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0)
        return result;
    ffmpeg::InputFormatContextPtr input(opened);
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        return result;
    const int stream = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0)
        return result;
    result.codecId = input->streams[stream]->codecpar->codec_id;
    result.kind = codecKindOfCodecId(result.codecId);
    ffmpeg::PacketPtr packet(av_packet_alloc());
    if (!packet)
        return result;
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == stream && packet->size > 0)
            result.packets.emplace_back(packet->data, packet->data + packet->size);
        av_packet_unref(packet.get());
    }
    return result;
}

}  // namespace

MediaPackets readPackets(const std::string& path)
{
    if (endsWith(path, ".mxg")) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        MediaPackets result;
        result.packets = splitJpegFrames(bytes);
        if (!result.packets.empty()) {
            result.codecId = AV_CODEC_ID_MXPEG;
            result.kind = MXPEG;
        }
        return result;
    }
    return demux(path);
}

}  // namespace tarnsamples
