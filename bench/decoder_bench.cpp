// Decoder::decode on 1080p H.264 and Motion JPEG clips against a plain libavcodec send/receive loop over
// the same packets, and the cost of copying and destroying a VideoFrame handle.
//
// Clips made by the ffmpeg tool at start-up in /tmp (not committed), all 1920x1080: H.264 with 2 B-frames
// as a clean synthetic pattern and as a camera-like stream with noise, and a camera-like full-range Motion
// JPEG stream (yuvj420p, whose pictures Decoder keeps in full range and labels so).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <tarn/decoder.h>
#include <tarn/util/log.h>

#include "codecs/backends/codec_decoder.h"
#include "codecs/backends/ffmpeg_ptr.h"

namespace {

using Packets = std::vector<std::vector<uint8_t>>;
namespace ff = tarncodecs::ffmpeg;

Packets readClip(const std::string& path, const std::string& ffmpegArguments)
{
    Packets result;
    const std::string command = "ffmpeg -nostdin -y -loglevel error " + ffmpegArguments + " " + path;
    if (std::system(command.c_str()) != 0)
        return result;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return result;
    ff::InputFormatContextPtr input(raw);
    ff::PacketPtr packet(av_packet_alloc());
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        result.emplace_back(packet->data, packet->data + packet->size);
        av_packet_unref(packet.get());
    }
    return result;
}

// A clean synthetic pattern: small packets that decode quickly, so per-picture costs outside the
// decoder weigh the most.
const Packets& cleanClip()
{
    static const Packets packets =
        readClip("/tmp/tarn_decoder_bench_1080p.h264",
                 "-f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v 30 -c:v libx264 -preset veryfast "
                 "-x264-params bframes=2:keyint=30 -pix_fmt yuv420p");
    return packets;
}

// What a 1080p camera sends: a moving pattern with sensor-like noise, about 30 KB per picture
// (6 Mbit/s at 25 pictures per second).
const Packets& cameraClip()
{
    static const Packets packets =
        readClip("/tmp/tarn_decoder_bench_1080p_camera.h264",
                 "-f lavfi -i testsrc2=size=1920x1080:rate=25 -vf noise=alls=4:allf=t -frames:v 50 -c:v libx264 "
                 "-preset veryfast -crf 23 -bf 2 -g 25 -pix_fmt yuv420p");
    return packets;
}

// What Motion JPEG cameras send at 1080p: full-range JPEG pictures of a noisy moving pattern, about
// 200 KB each.
const Packets& cameraMjpegClip()
{
    static const Packets packets =
        readClip("/tmp/tarn_decoder_bench_1080p_camera.mjpeg",
                 "-f lavfi -i testsrc2=size=1920x1080:rate=25 -vf noise=alls=4:allf=t -frames:v 30 -c:v mjpeg "
                 "-q:v 5 -pix_fmt yuvj420p -f mjpeg");
    return packets;
}

struct Codec {
    unsigned char letter;
    tarncodecs::CodecKind kind;
    AVCodecID id;
};
constexpr Codec kH264{'h', tarncodecs::H264, AV_CODEC_ID_H264};
constexpr Codec kMjpeg{'j', tarncodecs::MJPEG, AV_CODEC_ID_MJPEG};

void decoderDecode(benchmark::State& state, const Packets& (*clip)(), const Codec& codec)
{
    Packets packets = clip();
    if (packets.empty()) {
        state.SkipWithError("could not make the 1080p clip");
        return;
    }
    Decoder decoder(codec.letter, 0);
    std::vector<tarn::VideoFrame> frames;
    int64_t pictures = 0;
    for (auto _ : state) {
        for (auto& packet : packets) {
            decoder.decode(packet.data(), int(packet.size()), frames, false);
            pictures += int64_t(frames.size());
            frames.clear();
        }
        decoder.flush(frames);
        pictures += int64_t(frames.size());
        frames.clear();
    }
    state.counters["frames/s"] = benchmark::Counter(double(pictures), benchmark::Counter::kIsRate);
}

// The back end alone (createCodecDecoder), without the front end's frames: shows where the cost lies.
void codecDecoderDecode(benchmark::State& state, const Packets& (*clip)(), const Codec& kind)
{
    Packets packets = clip();
    if (packets.empty()) {
        state.SkipWithError("could not make the 1080p clip");
        return;
    }
    auto codec = tarncodecs::createCodecDecoder(kind.kind, false);
    int64_t pictures = 0;
    for (auto _ : state) {
        for (auto& packet : packets) {
            auto unit = std::make_unique<tarncodecs::EncodedFrame>(
                tarncodecs::Buffer::wrap(packet.data(), uint32_t(packet.size())), kind.kind);
            pictures += int64_t(codec->decode(std::move(unit)).size());
        }
        pictures += int64_t(codec->flush().size());
    }
    state.counters["frames/s"] = benchmark::Counter(double(pictures), benchmark::Counter::kIsRate);
}

// The same decoding without the library: one context, send every packet, receive every frame, drain.
void libavcodecSendReceive(benchmark::State& state, const Packets& (*clip)(), const Codec& kind)
{
    Packets packets = clip();
    if (packets.empty()) {
        state.SkipWithError("could not make the 1080p clip");
        return;
    }
    for (auto& packet : packets)  // libavcodec wants zeroed padding after each payload
        packet.resize(packet.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    const AVCodec* codec = avcodec_find_decoder(kind.id);
    ff::CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context || avcodec_open2(context.get(), codec, nullptr) < 0) {
        state.SkipWithError("could not open the decoder");
        return;
    }
    ff::PacketPtr avPacket(av_packet_alloc());
    ff::FramePtr frame(av_frame_alloc());
    int64_t pictures = 0;
    auto receive = [&] {
        while (avcodec_receive_frame(context.get(), frame.get()) == 0) {
            ++pictures;
            av_frame_unref(frame.get());
        }
    };
    for (auto _ : state) {
        for (auto& packet : packets) {
            avPacket->data = packet.data();
            avPacket->size = int(packet.size() - AV_INPUT_BUFFER_PADDING_SIZE);
            avcodec_send_packet(context.get(), avPacket.get());
            receive();
        }
        avcodec_send_packet(context.get(), nullptr);
        receive();
        avcodec_flush_buffers(context.get());
    }
    avPacket->data = nullptr;
    avPacket->size = 0;
    state.counters["frames/s"] = benchmark::Counter(double(pictures), benchmark::Counter::kIsRate);
}

void BM_DecoderDecode1080pH264(benchmark::State& state, const Packets& (*clip)())
{
    decoderDecode(state, clip, kH264);
}
void BM_CodecDecoderDecode1080pH264(benchmark::State& state, const Packets& (*clip)())
{
    codecDecoderDecode(state, clip, kH264);
}
void BM_LibavcodecSendReceive1080pH264(benchmark::State& state, const Packets& (*clip)())
{
    libavcodecSendReceive(state, clip, kH264);
}
void BM_DecoderDecode1080pMJPEG(benchmark::State& state, const Packets& (*clip)())
{
    decoderDecode(state, clip, kMjpeg);
}
void BM_CodecDecoderDecode1080pMJPEG(benchmark::State& state, const Packets& (*clip)())
{
    codecDecoderDecode(state, clip, kMjpeg);
}
void BM_LibavcodecSendReceive1080pMJPEG(benchmark::State& state, const Packets& (*clip)())
{
    libavcodecSendReceive(state, clip, kMjpeg);
}

// One handle copy and its destruction: the atomic count going up and down, no allocation.
void BM_VideoFrameCopyDestroy(benchmark::State& state)
{
    tarn::VideoFrame frame(64, 48, tarn::VideoFrame::Format_YUV420P, tarn::BufferProperties());
    for (auto _ : state) {
        tarn::VideoFrame copy(frame);
        benchmark::DoNotOptimize(copy);
    }
}

struct QuietLogs {
    QuietLogs()
    {
        av_log_set_level(AV_LOG_ERROR);
        tarn::tlog::LogManager::instance()->setSink([](const tarn::tlog::LogItem&) {});
    }
} quietLogs;

}  // namespace

// Subject and anchor run back to back in one process on the same packets; compare them within one run only.
BENCHMARK_CAPTURE(BM_DecoderDecode1080pH264, clean, cleanClip)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(BM_CodecDecoderDecode1080pH264, clean, cleanClip)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(BM_LibavcodecSendReceive1080pH264, clean, cleanClip)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(BM_DecoderDecode1080pH264, camera, cameraClip)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(BM_CodecDecoderDecode1080pH264, camera, cameraClip)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(BM_LibavcodecSendReceive1080pH264, camera, cameraClip)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(BM_DecoderDecode1080pMJPEG, camera, cameraMjpegClip)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(BM_CodecDecoderDecode1080pMJPEG, camera, cameraMjpegClip)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(BM_LibavcodecSendReceive1080pMJPEG, camera, cameraMjpegClip)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
BENCHMARK(BM_VideoFrameCopyDestroy);

BENCHMARK_MAIN();
