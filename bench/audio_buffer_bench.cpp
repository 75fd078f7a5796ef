// The cost of cutting camera audio into encoder frames (AudioBufferEncoder::enqueue, with a back end that
// encodes nothing) against encoding the same samples with AAC through Encoder::encode_audio, in one run.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include <tarn/audio_buffer_encoder.h>
#include <tarn/encoder.h>

namespace {

// Samples per channel in one second: oneSecond holds kRate * kChannels interleaved values, and
// both benchmarks count kRate items per pass.
constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int kFrameSize = 1024;  // AAC's samples per channel per frame
// Used in this order, over and over. None is a multiple of kFrameSize, so frame boundaries fall
// inside blocks. One cycle is 4,557 samples per channel, so a second takes ten cycles plus blocks
// of 777, 1000, 320 and a clamped 333.
const int kBlockSizes[] = {777, 1000, 320, 1500, 960};  // camera blocks, samples per channel

const std::vector<short>& oneSecond()
{
    // Built once on first use and shared by both benchmarks: the same 440 Hz tone at amplitude
    // 8000 sits in the left (even) and right (odd) slot of each sample pair.
    static const std::vector<short> samples = [] {
        std::vector<short> all(static_cast<size_t>(kRate) * kChannels);
        for (int index = 0; index < kRate; ++index) {
            const short value = static_cast<short>(8000 * std::sin(index * 2 * M_PI * 440 / kRate));
            all[static_cast<size_t>(index) * 2] = value;
            all[static_cast<size_t>(index) * 2 + 1] = value;
        }
        return all;
    }();
    return samples;
}

// A back end that takes every frame and does nothing with it: what remains is the buffer's own work.
class NullAudioBackend : public tarn::AbstractEncoder {
public:
    bool open(const std::string&, tarn::EncodeParameters, tarn::EncoderError&) override { return true; }
    int compareAudioVideoPTS(int&, int&, int&, bool&) const override { return -1; }
    using AbstractEncoder::compareAudioVideoPTS;
    bool hasVideo() const override { return false; }
    bool hasAudio() const override { return true; }
    // Matches kFrameSize, the frame size the AAC benchmark insists on, so both sides deal in
    // frames of the same length.
    int getAudioInputFrameSize() const override { return kFrameSize; }
    int getAudioSampleRate() const override { return kRate; }
    int getAudioChannels() const override { return kChannels; }
    int64_t behindAudioSamples() const override { return 0; }
    int encode_video(unsigned char*, unsigned char*, unsigned char*, unsigned, unsigned, unsigned) override { return 0; }
    int output_encoded_video(unsigned char*, int size) override { return size; }
    int encode_audio(short* samples, unsigned char*, int) override
    {
        // Reading one sample keeps the call and its frame from being optimised away while adding
        // no encoding work.
        benchmark::DoNotOptimize(samples[0]);
        return 0;
    }
    void close() override {}
    int engine_id() const override { return 1; }
};

void BM_AudioBuffer_EnqueueCameraBlocks_1s(benchmark::State& state)
{
    const std::vector<short>& samples = oneSecond();
    tarn::Encoder encoder;
    encoder.setBackend(new NullAudioBackend);
    // Created once outside the timed loop, so whatever the buffer keeps between calls carries from
    // one pass into the next.
    auto buffer = std::make_unique<tarn::AudioBufferEncoder>();
    for (auto _ : state) {
        size_t position = 0;
        // Reset each pass, so every pass sees the same block sequence, starting at 777.
        size_t block = 0;
        while (position < samples.size()) {
            // Block sizes are per channel, so doubling them gives interleaved values. The clamp
            // trims the last block: with 47,667 samples per channel already fed, the block of 1500
            // becomes 333.
            const size_t values = std::min<size_t>(kBlockSizes[block++ % 5] * kChannels, samples.size() - position);
            buffer->enqueue(encoder, const_cast<short*>(samples.data() + position), static_cast<unsigned>(values), false);
            position += values;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRate);
}

void BM_AudioEncode_Aac_1s(benchmark::State& state)
{
    const std::vector<short>& samples = oneSecond();
    const std::string path = "/tmp/tarn_audio_buffer_bench.mkv";
    tarn::Encoder encoder(1);
    tarn::EncodeParameters params;
    params.videoCodecId = 0;
    params.audioCodecId = 86018;  // AV_CODEC_ID_AAC
    params.audioSampleRate = kRate;
    params.audioChannels = kChannels;
    tarn::EncoderError error;
    if (!encoder.open(1, path, params, error) || encoder.getAudioInputFrameSize() != kFrameSize) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state) {
        // Whole frames only: 46 frames of 1024 cover 47,104 of the 48,000 samples per channel, and
        // the last 896 are not sent.
        for (size_t position = 0; position + kFrameSize * kChannels <= samples.size(); position += kFrameSize * kChannels)
            encoder.encode_audio(const_cast<short*>(samples.data() + position), nullptr, 0);
    }
    // The loop has ended and with it the timing: finishing the file is not measured.
    encoder.close();
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * kRate);
}

// A namespace-scope object, so its constructor lowers FFmpeg's log level before BENCHMARK_MAIN
// runs any benchmark.
struct QuietLog {
    QuietLog() { av_log_set_level(AV_LOG_ERROR); }
} quietLog;

// Wall-clock time, run in registration order: the AAC encode first, then the buffer.
BENCHMARK(BM_AudioEncode_Aac_1s)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AudioBuffer_EnqueueCameraBlocks_1s)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
