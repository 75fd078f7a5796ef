// Wavelet field decoding: whole back end, Huffman stage and transform separately (scalar and SIMD),
// against a plain copy of the coefficient buffer's float data (memory bound reference).

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "codecs/wavelet/decoder_wavelet.h"
#include "codecs/wavelet/sample_picture.h"
#include "codecs/wavelet/wavelet_encoder.h"

namespace {

using namespace tarncodecs;
using namespace tarncodecs::_private;

// One PAL field is 720 x 288. The chroma planes are half that in both directions, 360 x 144.
constexpr uint32_t kWidth = 720;
constexpr uint32_t kHeight = 288;

// A natural picture at a typical camera quantisation.
const std::vector<uint8_t>& sampleField()
{
    // The static lambda encodes the field once, on first use, and thread-safely by the language
    // rules. Encoding is therefore never timed, and every benchmark reads the same bytes.
    static const std::vector<uint8_t> field = [] {
        const auto picture = make_sample_picture(kWidth, kHeight);
        WaveletEncoder encoder(kWidth, kHeight);
        WaveletEncoderOptions options;
        // This is the quantisation used for the encoded sample, which sets the field size reported
        // below.
        options.quantiser = 4.0f;
        return encoder.encode(picture.y.data(), kWidth, picture.u.data(), picture.chromaWidth(), picture.v.data(),
                              picture.chromaWidth(), options);
    }();
    return field;
}

void BM_DecodeField(benchmark::State& state)
{
    // The decoder is opened once and reused across iterations.
    DecoderWavelet decoder(WAVELET_PAL);
    decoder.init();
    const auto& field = sampleField();
    for (auto _ : state) {
        // A new unit is built on every pass because decode takes ownership of it.
        auto unit = std::make_unique<EncodedFrame>(Buffer::wrap(const_cast<uint8_t*>(field.data()),
                                                                static_cast<uint32_t>(field.size())),
                                                   WAVELET_PAL);
        auto frames = decoder.decode(std::move(unit));
        // Any result other than exactly one frame marks the run as failed.
        if (frames.size() != 1)
            state.SkipWithError("field did not decode");
        benchmark::DoNotOptimize(frames);
    }
    state.SetItemsProcessed(state.iterations());
    // field_bytes reports the compressed size of the field, so decode speed can be read against
    // the input size.
    state.counters["field_bytes"] = static_cast<double>(field.size());
}
BENCHMARK(BM_DecodeField)->Unit(benchmark::kMicrosecond);

// Frame header and the 42 blocks: symbol decoding plus dequantisation and placing, no transform.
void BM_HuffmanStage(benchmark::State& state)
{
    // The block stage is timed alone, with no transform and no frame output.
    WaveletDecoder decoder(kWidth, kHeight, 0);
    const auto& field = sampleField();
    for (auto _ : state) {
        bool failed = false;
        benchmark::DoNotOptimize(decoder.decode_blocks(field.data(), static_cast<uint32_t>(field.size()), failed));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HuffmanStage)->Unit(benchmark::kMicrosecond);

struct OutputPlanesBuffer {
    // The planes are sized 720*288 = 207,360 bytes for Y and 360*144 = 51,840 bytes each for U and
    // V.
    std::vector<uint8_t> y = std::vector<uint8_t>(kWidth * kHeight);
    std::vector<uint8_t> u = std::vector<uint8_t>(kWidth / 2 * kHeight / 2);
    std::vector<uint8_t> v = std::vector<uint8_t>(kWidth / 2 * kHeight / 2);
};

// This body is shared by both transform benchmarks. Only the synthesis kernels passed in differ,
// and their name becomes the label.
void transform(benchmark::State& state, const SynthesisKernels& kernels)
{
    WaveletDecoder decoder(kWidth, kHeight, 0);
    decoder.set_kernels(kernels);
    const auto& field = sampleField();
    OutputPlanesBuffer out;
    for (auto _ : state) {
        // The transform works in place: each run starts from freshly decoded coefficients.
        state.PauseTiming();
        bool failed = false;
        // Decoding the blocks refills the coefficients that the previous synthesis overwrote. It
        // runs while timing is paused.
        decoder.decode_blocks(field.data(), static_cast<uint32_t>(field.size()), failed);
        state.ResumeTiming();
        // Each plane is passed as a begin and an end pointer into the buffers above.
        decoder.synthesise(out.y.data(), out.u.data(), out.v.data(), out.y.data() + out.y.size(),
                           out.u.data() + out.u.size(), out.v.data() + out.v.size());
        benchmark::DoNotOptimize(out.y.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(kernels.name);
}

void BM_Transform(benchmark::State& state)
{
    // This uses whichever synthesis kernels best_synthesis picks on this machine.
    // BM_TransformScalar runs the scalar ones for comparison.
    transform(state, best_synthesis());
}
BENCHMARK(BM_Transform)->Unit(benchmark::kMicrosecond);

void BM_TransformScalar(benchmark::State& state)
{
    transform(state, scalar_synthesis());
}
BENCHMARK(BM_TransformScalar)->Unit(benchmark::kMicrosecond);

// The coefficient buffer of one PAL field (2 × 720 × 288 floats) copied once: the memory-bound floor.
void BM_CopyCoefficientFloats(benchmark::State& state)
{
    // 2 * 720 * 288 = 414,720 floats, or 1,658,880 bytes per copy.
    const size_t floats = 2 * static_cast<size_t>(kWidth) * kHeight;
    std::vector<float> source(floats, 1.0f);
    std::vector<float> target(floats);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), floats * sizeof(float));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    // The byte count is the float count times sizeof(float), so throughput can be compared
    // directly with memory bandwidth.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * floats * sizeof(float)));
}
BENCHMARK(BM_CopyCoefficientFloats)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
