// JPEG 2000: a 1920 x 1080 code stream (4:2:0, one tile, 9/7 wavelet) decoded through the Decoder front
// end (into a 4:2:2 VideoFrame), through the back end alone, and by OpenJPEG directly from memory with
// the same number of threads (the anchor). Target: Decoder <= 1.1x the anchor's time. Besides wall time,
// each reports the CPU time of the whole process (all decoding threads), which varies far less on a
// shared machine.
// The decoding budget: reading every header of the 1080p stream and computing its cost (what
// aj2k_jp2memgetdims does before each decode), and refusing hostile headers, against the decode.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include <ajpeg2000.h>
#include <openjpeg.h>

#include <tarn/decoder.h>

#include "codecs/backends/codec_decoder.h"
#include "codecs/backends/jpeg2000_decoder.h"
#include "common/jpeg2000_streams.h"
#include "platform/ajpeg2000/src/openjpeg_ptr.h"

namespace {

std::vector<uint8_t>& frame1080()
{
    static std::vector<uint8_t> bytes = [] {
        std::ifstream in(TARN_TEST_DATA_DIR "/jpeg2000/yuv420_1920x1080.j2k", std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

// --- The anchor: OpenJPEG on its own, reading the same bytes from memory. ---

struct Source {
    const uint8_t* data;
    size_t size;
    size_t offset;
};

OPJ_SIZE_T readSource(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* source = static_cast<Source*>(user);
    if (source->offset >= source->size)
        return static_cast<OPJ_SIZE_T>(-1);
    const size_t n = std::min(count, source->size - source->offset);
    std::memcpy(buffer, source->data + source->offset, n);
    source->offset += n;
    return n;
}

OPJ_OFF_T skipSource(OPJ_OFF_T count, void* user)
{
    auto* source = static_cast<Source*>(user);
    if (count < 0 || static_cast<size_t>(count) > source->size - source->offset)
        return -1;
    source->offset += static_cast<size_t>(count);
    return count;
}

OPJ_BOOL seekSource(OPJ_OFF_T position, void* user)
{
    auto* source = static_cast<Source*>(user);
    if (position < 0 || static_cast<size_t>(position) > source->size)
        return OPJ_FALSE;
    source->offset = static_cast<size_t>(position);
    return OPJ_TRUE;
}

bool decodeWithOpenJpeg(const std::vector<uint8_t>& bytes, int threads)
{
    ajpeg2000::CodecPtr codec(opj_create_decompress(OPJ_CODEC_J2K));
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!codec || !opj_setup_decoder(codec.get(), &parameters))
        return false;
    opj_codec_set_threads(codec.get(), threads);
    Source source{bytes.data(), bytes.size(), 0};
    ajpeg2000::StreamPtr stream(opj_stream_create(1u << 20, OPJ_TRUE));
    opj_stream_set_user_data(stream.get(), &source, nullptr);
    opj_stream_set_user_data_length(stream.get(), source.size);
    opj_stream_set_read_function(stream.get(), readSource);
    opj_stream_set_skip_function(stream.get(), skipSource);
    opj_stream_set_seek_function(stream.get(), seekSource);
    opj_image_t* raw = nullptr;
    const bool header = opj_read_header(stream.get(), codec.get(), &raw);
    ajpeg2000::ImagePtr image(raw);
    const bool decoded = header && opj_decode(codec.get(), stream.get(), image.get()) &&
                         opj_end_decompress(codec.get(), stream.get());
    if (image)
        benchmark::DoNotOptimize(image->comps[0].data);
    return decoded;
}

void BM_OpenJpegDirect1080p(benchmark::State& state)
{
    auto& bytes = frame1080();
    for (auto _ : state) {
        if (!decodeWithOpenJpeg(bytes, tarncodecs::_private::Jpeg2000Decoder::kMaxThreads))
            state.SkipWithError("OpenJPEG failed");
    }
    state.counters["threads"] = tarncodecs::_private::Jpeg2000Decoder::kMaxThreads;
}

// --- Subjects. ---

void BM_Jpeg2000Decoder1080p(benchmark::State& state)
{
    auto& bytes = frame1080();
    Decoder decoder('r', 0);
    std::vector<tarn::VideoFrame> frames;
    for (auto _ : state) {
        frames.clear();
        if (!decoder.decode(bytes.data(), static_cast<int>(bytes.size()), frames))
            state.SkipWithError("no frame");
    }
}

void BM_Jpeg2000BackEnd1080p(benchmark::State& state)
{
    auto& bytes = frame1080();
    auto codec = tarncodecs::createCodecDecoder(tarncodecs::JPEG2000, false);
    for (auto _ : state) {
        auto unit = std::make_unique<tarncodecs::EncodedFrame>(
            tarncodecs::Buffer::wrap(bytes.data(), static_cast<uint32_t>(bytes.size())), tarncodecs::JPEG2000);
        if (codec->decode(std::move(unit)).size() != 1)
            state.SkipWithError("no frame");
    }
}

// Both decodes alternate inside one loop, so that load changes on a shared machine hit both alike; the
// counters give each one's mean wall time and their ratio.
void BM_Jpeg2000DecoderVsOpenJpegPaired1080p(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    auto& bytes = frame1080();
    Decoder decoder('r', 0);
    std::vector<tarn::VideoFrame> frames;
    Clock::duration direct{}, front{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!decodeWithOpenJpeg(bytes, tarncodecs::_private::Jpeg2000Decoder::kMaxThreads))
            state.SkipWithError("OpenJPEG failed");
        const auto t1 = Clock::now();
        frames.clear();
        if (!decoder.decode(bytes.data(), static_cast<int>(bytes.size()), frames))
            state.SkipWithError("no frame");
        const auto t2 = Clock::now();
        direct += t1 - t0;
        front += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["openjpeg_ms"] = std::chrono::duration<double, std::milli>(direct).count() / n;
    state.counters["decoder_ms"] = std::chrono::duration<double, std::milli>(front).count() / n;
    state.counters["decoder_over_openjpeg"] =
        std::chrono::duration<double>(front).count() / std::chrono::duration<double>(direct).count();
}

// --- The decoding budget. ---

struct HandleCloser {
    void operator()(aj2k_context* handle) const { aj2k_deinitjp2(handle); }
};

/// Reads the headers of `bytes` and computes their cost, as every decode does before any decoding work.
void readHeaderAndBudget(benchmark::State& state, const std::vector<uint8_t>& bytes, int expected)
{
    aj2k_context* opened = nullptr;
    aj2k_initjp2(&opened, AJ2K_API_VERSION);
    std::unique_ptr<aj2k_context, HandleCloser> handle(opened);
    aj2k_setmaxthreads(handle.get(), tarncodecs::_private::Jpeg2000Decoder::kMaxThreads);
    for (auto _ : state) {
        uint32_t width = 0, height = 0;
        const int status = aj2k_jp2memgetdims(handle.get(), bytes.data(), static_cast<uint32_t>(bytes.size()),
                                              AJ2K_INPUT_DETECT, &width, &height, nullptr);
        if (status != expected)
            state.SkipWithError("unexpected status");
        benchmark::DoNotOptimize(width);
    }
}

void BM_Jpeg2000HeaderAndBudget1080p(benchmark::State& state)
{
    readHeaderAndBudget(state, frame1080(), AJ2K_OK);
}

/// 8192 x 8192 with 4 x 4 code-blocks: OpenJPEG would take 1.9 GB and seconds.
void BM_Jpeg2000RefuseCodeBlockFlood(benchmark::State& state)
{
    tarn::test::jpeg2000::StreamShape shape;
    shape.width = shape.height = 8192;
    shape.codeBlockWidthLog2 = shape.codeBlockHeightLog2 = 2;
    readHeaderAndBudget(state, tarn::test::jpeg2000::emptyCodestream(shape), AJ2K_ERR_LIMIT);
}

/// 16384 tile-parts, each header repeating the coding style: the longest header scan within the limits.
void BM_Jpeg2000RefuseTileFlood(benchmark::State& state)
{
    tarn::test::jpeg2000::StreamShape shape;
    shape.width = shape.height = 128;
    shape.components = 16;
    shape.tileWidth = shape.tileHeight = 1;
    shape.levels = 0;
    shape.tilePartCodeBlockLog2 = 6;
    shape.withPackets = false;
    readHeaderAndBudget(state, tarn::test::jpeg2000::emptyCodestream(shape), AJ2K_ERR_LIMIT);
}

}  // namespace

BENCHMARK(BM_Jpeg2000HeaderAndBudget1080p)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Jpeg2000RefuseCodeBlockFlood)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Jpeg2000RefuseTileFlood)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Jpeg2000DecoderVsOpenJpegPaired1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenJpegDirect1080p)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Jpeg2000Decoder1080p)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Jpeg2000BackEnd1080p)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_MAIN();
