/*
 * Opens a media file through libavformat, reads every packet to count them and measure the span of
 * their timestamps per stream, then prints one line for the container and one for each stream.
 * Unique pointers with custom deleters close the input and free the packet on every return path.
 * Returns false after printing a one-line reason when the file cannot be opened or its stream
 * information cannot be found, and true otherwise.
 */
#include "tarn-codecs/media_probe.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace tarntool {

namespace {

// The deleters are needed because the libavformat release functions take a pointer to the pointer.
struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

}  // namespace

bool printMediaSummary(const std::string& path, const char* indent)
{
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) {
        std::printf("%s%s: cannot be read\n", indent, path.c_str());
        return false;
    }
    std::unique_ptr<AVFormatContext, InputCloser> input(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0) {
        std::printf("%s%s: no stream information\n", indent, path.c_str());
        return false;
    }
    // Count packets and the time they cover per stream, as ffprobe -count_packets would.
    const unsigned count = raw->nb_streams;
    std::vector<int64_t> packets(count, 0);
    // first starts at 1e300 to mean no timestamp seen; a stream whose packets all lack a pts keeps
    // it and prints a duration of 0.
    std::vector<double> first(count, 1e300), end(count, 0.0);
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    while (av_read_frame(raw, packet.get()) >= 0) {
        const int index = packet->stream_index;
        ++packets[index];
        if (packet->pts != AV_NOPTS_VALUE) {
            const double timeBase = av_q2d(raw->streams[index]->time_base);
            first[index] = std::min(first[index], packet->pts * timeBase);
            // The span runs from the earliest pts to the latest pts + duration, converted by the
            // stream's time base: at 1/90000, pts 0 through 87000 with duration 3000 gives 0 to
            // 1.0 s.
            end[index] = std::max(end[index], (packet->pts + packet->duration) * timeBase);
        }
        // Each packet is unreferenced before the next read reuses it.
        av_packet_unref(packet.get());
    }
    std::printf("%s%s: %s (%s), %.3f s\n", indent, path.c_str(), raw->iformat->name, raw->iformat->long_name,
                raw->duration > 0 ? raw->duration / static_cast<double>(AV_TIME_BASE) : 0.0);
    for (unsigned index = 0; index < count; ++index) {
        const AVStream* stream = raw->streams[index];
        const AVCodecParameters* codec = stream->codecpar;
        const double seconds = first[index] < 1e300 ? end[index] - first[index] : 0.0;
        if (codec->codec_type == AVMEDIA_TYPE_VIDEO) {
            std::printf("%s  #%u video %-10s %dx%d  %lld frames  %.3f s  time base %d/%d\n", indent, index,
                        avcodec_get_name(codec->codec_id), codec->width, codec->height,
                        static_cast<long long>(packets[index]), seconds, stream->time_base.num, stream->time_base.den);
        } else if (codec->codec_type == AVMEDIA_TYPE_AUDIO) {
            std::printf("%s  #%u audio %-10s %d Hz %d ch  %lld packets  %.3f s\n", indent, index,
                        avcodec_get_name(codec->codec_id), codec->sample_rate, codec->ch_layout.nb_channels,
                        static_cast<long long>(packets[index]), seconds);
        } else {
            std::printf("%s  #%u %s %s\n", indent, index, av_get_media_type_string(codec->codec_type),
                        avcodec_get_name(codec->codec_id));
        }
    }
    return true;
}

}  // namespace tarntool
