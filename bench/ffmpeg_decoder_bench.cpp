// Decoding 1080p H.264 through CodecDecoder (FFmpeg back end, output converted into owned 4:2:0 planes)
// against a plain libavcodec send/receive loop on the same stream in the same run; memory while
// decoding; and resident memory over 10,000 decode calls.
//
// Memory is the peak of the live heap (malloc's own count, mmapped blocks included) sampled after every
// call, over the heap before the pass: unlike the process's peak resident size it does not depend on which
// benchmark ran first, so the pair can run interleaved.
//
// The streams are generated at start into /tmp with the ffmpeg command-line tool (not committed):
// 1080p and 360p H.264 (x264 veryfast, CRF 23, 2 B-frames) of a moving test pattern with light noise;
// the 1080p stream has about 30 KB per picture, 6 Mbit/s at 25 frames per second, as a 1080p camera sends.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "codecs/backends/block_cache.h"
#include "codecs/backends/codec_decoder.h"
#include "codecs/backends/ffmpeg_ptr.h"
#include "sample-media/sample_media.h"

namespace {

using namespace tarncodecs;

struct Stream {
    std::vector<std::vector<uint8_t>> packets;  // each followed by FFmpeg's zeroed padding (not counted)
    std::vector<size_t> sizes;
};

Stream& stream(const std::string& size, int frames)
{
    static std::map<std::string, Stream> streams;
    auto it = streams.find(size);
    if (it != streams.end())
        return it->second;
    const std::string path = "/tmp/tarn_bench_h264_crf23_" + size + ".h264";
    if (!std::ifstream(path).good()) {
        const std::string command = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=" + size +
                                    ":rate=25 -vf noise=alls=4:allf=t -frames:v " + std::to_string(frames) +
                                    " -c:v libx264 -preset veryfast -crf 23 -bf 2 -g 25 -pix_fmt yuv420p -f h264 " +
                                    path + ".part && mv " + path + ".part " + path;
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "could not generate %s\n", path.c_str());
    }
    Stream s;
    for (auto& packet : tarnsamples::readPackets(path).packets) {
        s.sizes.push_back(packet.size());
        packet.resize(packet.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        s.packets.push_back(std::move(packet));
    }
    return streams.emplace(size, std::move(s)).first->second;
}

size_t liveHeapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Highest live heap seen since `start`, in MiB over the heap at `start`.
struct HeapPeak {
    size_t start = liveHeapBytes();
    size_t peak = start;
    void sample() { peak = std::max(peak, liveHeapBytes()); }
    double growthMiB() const { return static_cast<double>(peak - start) / (1024.0 * 1024.0); }
};

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

long currentRssKiB()
{
    long pages = 0;
    long resident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// One pass over the stream through the library, the way the Decoder front end feeds it: each payload
// wrapped (not copied) in an EncodedFrame, the back end copies it once into its padded buffer. With `heap`,
// the heap is sampled while each call's frames are still held, as a caller holds them.
int decodeThroughLibrary(CodecDecoder& decoder, Stream& s, HeapPeak* heap)
{
    int frames = 0;
    for (size_t i = 0; i < s.packets.size(); ++i) {
        auto unit = std::make_unique<EncodedFrame>(Buffer::wrap(s.packets[i].data(), static_cast<uint32_t>(s.sizes[i])),
                                                   H264);
        auto decoded = decoder.decode(std::move(unit));
        frames += static_cast<int>(decoded.size());
        benchmark::DoNotOptimize(decoded.data());
        if (heap)
            heap->sample();
    }
    auto tail = decoder.flush();
    if (heap)
        heap->sample();
    frames += static_cast<int>(tail.size());
    return frames;
}

// The anchor: libavcodec alone on a fresh context, frames received and dropped without any conversion.
int decodePlain(const Stream& s, AVPacket* packet, AVFrame* frame, HeapPeak* heap)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    ffmpeg::CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context || avcodec_open2(context.get(), codec, nullptr) < 0)
        return 0;
    int frames = 0;
    auto receive = [&] {
        while (avcodec_receive_frame(context.get(), frame) == 0) {
            ++frames;
            av_frame_unref(frame);
        }
        if (heap)
            heap->sample();
    };
    for (size_t i = 0; i < s.packets.size(); ++i) {
        packet->data = const_cast<uint8_t*>(s.packets[i].data());
        packet->size = static_cast<int>(s.sizes[i]);
        avcodec_send_packet(context.get(), packet);
        receive();
    }
    packet->data = nullptr;
    packet->size = 0;
    avcodec_send_packet(context.get(), nullptr);
    receive();
    return frames;
}

void reportPasses(benchmark::State& state, int64_t frames, long faultsBefore)
{
    state.SetItemsProcessed(frames);
    state.counters["frames_per_pass"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["page_faults_per_frame"] =
        static_cast<double>(minorFaults() - faultsBefore) / static_cast<double>(std::max<int64_t>(frames, 1));
}

void BM_PlainLibavcodec_H264_1080p(benchmark::State& state)
{
    const Stream& s = stream("1920x1080", 50);
    ffmpeg::PacketPtr packet(av_packet_alloc());
    ffmpeg::FramePtr frame(av_frame_alloc());
    const long faultsBefore = minorFaults();
    int64_t frames = 0;
    for (auto _ : state)
        frames += decodePlain(s, packet.get(), frame.get(), nullptr);
    reportPasses(state, frames, faultsBefore);
}
BENCHMARK(BM_PlainLibavcodec_H264_1080p)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_CodecDecoder_H264_1080p(benchmark::State& state)
{
    Stream& s = stream("1920x1080", 50);
    const long faultsBefore = minorFaults();
    int64_t frames = 0;
    for (auto _ : state) {
        auto decoder = createCodecDecoder(H264, false);
        frames += decodeThroughLibrary(*decoder, s, nullptr);
    }
    reportPasses(state, frames, faultsBefore);
}
BENCHMARK(BM_CodecDecoder_H264_1080p)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Memory while decoding, one pass each (sampling the heap costs time, so the timed runs above do not).
// The library's figure against the plain loop's: what the library adds; one decoded 1080p frame is
// 3.0 MiB (+10 % reserve).
void BM_PlainLibavcodec_H264_1080p_Memory(benchmark::State& state)
{
    const Stream& s = stream("1920x1080", 50);
    ffmpeg::PacketPtr packet(av_packet_alloc());
    ffmpeg::FramePtr frame(av_frame_alloc());
    for (auto _ : state) {
        HeapPeak heap;
        decodePlain(s, packet.get(), frame.get(), &heap);
        state.counters["peak_heap_growth_MiB"] = heap.growthMiB();
    }
}
BENCHMARK(BM_PlainLibavcodec_H264_1080p_Memory)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

void BM_CodecDecoder_H264_1080p_Memory(benchmark::State& state)
{
    Stream& s = stream("1920x1080", 50);
    for (auto _ : state) {
        // Blocks recycled from earlier runs are live heap already; start from an empty cache so that
        // the figure shows the whole of what decoding holds.
        _private::BlockCache::instance().clear();
        HeapPeak heap;
        auto decoder = createCodecDecoder(H264, false);
        decodeThroughLibrary(*decoder, s, &heap);
        state.counters["peak_heap_growth_MiB"] = heap.growthMiB();
    }
}
BENCHMARK(BM_CodecDecoder_H264_1080p_Memory)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

// 10,000 decode calls on one decoder (a 360p clip over and over, drained after each pass): resident
// memory after the first 1,000 calls against after all 10,000. A leak of anything per call shows here.
void BM_CodecDecoder_H264_10000Calls(benchmark::State& state)
{
    Stream& s = stream("640x360", 50);
    for (auto _ : state) {
        auto decoder = createCodecDecoder(H264, false);
        long rssAfterWarmUp = 0;
        int calls = 0;
        int64_t frames = 0;
        while (calls < 10000) {
            for (size_t i = 0; i < s.packets.size() && calls < 10000; ++i, ++calls) {
                auto unit = std::make_unique<EncodedFrame>(
                    Buffer::wrap(s.packets[i].data(), static_cast<uint32_t>(s.sizes[i])), H264);
                frames += static_cast<int64_t>(decoder->decode(std::move(unit)).size());
                if (calls + 1 == 1000)
                    rssAfterWarmUp = currentRssKiB();
            }
            frames += static_cast<int64_t>(decoder->flush().size());
        }
        state.counters["calls"] = calls;
        state.counters["frames"] = static_cast<double>(frames);
        state.counters["rss_after_1000_calls_KiB"] = static_cast<double>(rssAfterWarmUp);
        state.counters["rss_growth_1000_to_10000_calls_KiB"] = static_cast<double>(currentRssKiB() - rssAfterWarmUp);
    }
}
BENCHMARK(BM_CodecDecoder_H264_10000Calls)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
