// DecoderWorker::decode (frames delivered through a direct connection) against Decoder::decode alone on
// the same 1080p H.264 stream: the worker's stamping and signalling should cost next to nothing.
// The stream is encoded with the ffmpeg command-line tool into /tmp when the benchmark starts.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QByteArray>
#include <QObject>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <tarn/decoder.h>
#include <tarn/decoder_worker.h>
#include <tarn/util/image.h>

#include "codecs/backends/ffmpeg_ptr.h"

namespace {

namespace ff = tarncodecs::ffmpeg;

// The number of pictures in the encoded stream, at 25 per second; each pass of both benchmarks
// feeds every unit read back from the file.
constexpr int kFrames = 30;

// Encodes the stream (no B-frames: every unit gives its picture at once) and splits it into units.
std::vector<QByteArray> makeStream()
{
    // The process id in the name keeps concurrent runs from writing the same file.
    const std::string path = "/tmp/tarn_decoder_worker_bench_" + std::to_string(getpid()) + ".h264";
    const std::string command = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 "
                                "-frames:v " +
                                std::to_string(kFrames) +
                                " -c:v libx264 -preset veryfast -bf 0 -g 30 -pix_fmt yuv420p " + path;
    std::vector<QByteArray> units;
    // A failed encode leaves the list empty, which both benchmarks turn into a skip.
    if (std::system(command.c_str()) != 0)
        return units;

    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) == 0) {
        ff::InputFormatContextPtr input(raw);
        ff::PacketPtr packet(av_packet_alloc());
        if (avformat_find_stream_info(input.get(), nullptr) >= 0 && packet) {
            while (av_read_frame(input.get(), packet.get()) >= 0) {
                // Each packet's bytes are copied into the QByteArray, so the units outlive the
                // packet and the file that is removed below.
                units.emplace_back(reinterpret_cast<const char*>(packet->data), packet->size);
                av_packet_unref(packet.get());
            }
        }
    }
    // Removed on every path after the encode, whether reading succeeded or not.
    std::remove(path.c_str());
    return units;
}

const std::vector<QByteArray>& stream()
{
    // Encoded and read on the first call only; both benchmarks share the same units.
    static const std::vector<QByteArray> units = makeStream();
    return units;
}

void BM_DecoderDecode1080p(benchmark::State& state)
{
    const std::vector<QByteArray>& units = stream();
    if (units.empty()) {
        state.SkipWithError("could not make the H.264 stream");
        return;
    }
    Decoder decoder;
    decoder.init('h', 0);
    size_t frames = 0;
    for (auto _ : state) {
        for (const QByteArray& unit : units) {
            // A fresh vector per unit, so the count takes only what this call returned.
            std::vector<tarn::VideoFrame> decoded;
            decoder.decode(reinterpret_cast<unsigned char*>(const_cast<char*>(unit.constData())), unit.size(),
                           decoded, false);
            frames += decoded.size();
            benchmark::DoNotOptimize(decoded.data());
        }
    }
    // kIsRate divides the total over all passes by the elapsed time, giving pictures per second.
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void BM_DecoderWorkerDecode1080p(benchmark::State& state)
{
    const std::vector<QByteArray>& units = stream();
    if (units.empty()) {
        state.SkipWithError("could not make the H.264 stream");
        return;
    }
    std::vector<tarn::Image> images;
    // The images are built before the timed loop, so stamping them is not measured. Only the first
    // unit is marked as an I-frame, ids start at 1, and times step by 40.
    for (size_t i = 0; i < units.size(); ++i) {
        tarn::Image image;
        image.setType('h');
        image.setPayload(units[i]);
        image.setId(i + 1);
        image.setStreamId(3);
        image.setTime(static_cast<int64_t>(i) * 40);
        image.setIFrame(i == 0);
        image.setAttachedData(QByteArray("camera side data"));
        images.push_back(image);
    }

    tarn::DecoderWorker worker(false);
    size_t frames = 0;
    // A direct connection runs the lambda inside decode on this thread, so every picture is
    // counted without an event loop.
    QObject::connect(
        &worker, &tarn::DecoderWorker::frameDecoded, &worker,
        [&frames](const tarn::VideoFrame& frame) {
            ++frames;
            benchmark::DoNotOptimize(frame.id());
        },
        Qt::DirectConnection);
    for (auto _ : state) {
        for (const tarn::Image& image : images)
            benchmark::DoNotOptimize(worker.decode(image));
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_DecoderDecode1080p)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecoderWorkerDecode1080p)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
