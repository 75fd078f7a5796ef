/*
 * Encoder is a thin wrapper over one owned AbstractEncoder back end. Opening, video and audio
 * encoding, closing and the audio-video timing queries all forward to it, and each falls back to a
 * fixed value (-1, 0 or false) when there is no back end. init or open must create the back end
 * before anything does real work, and setBackend can install one instead, taking ownership of it.
 * Silent audio comes from a zero buffer shared by all instances, or from a vector the caller holds
 * when one frame needs more values than that buffer has.
 */
#include <tarn/encoder.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <new>
#include <vector>

extern "C" {
#include <libavutil/error.h>
}

#include <tarn/av_encoder.h>

namespace tarn {

// Shared by every Encoder: each constructor that takes an engine zeroes it again, and silenceFrame
// hands it out only for frames of at most kSilenceSamples values.
short Encoder::silence_buffer[Encoder::kSilenceSamples];

namespace {

// These lines go to standard output, not through the logger: hosts see them even with logging off.
void printLine(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

}  // namespace

Encoder::Encoder() = default;

Encoder::Encoder(int engine)
{
    init(engine);
    std::fill(std::begin(silence_buffer), std::end(silence_buffer), short{0});
}

Encoder::~Encoder() = default;
Encoder::Encoder(Encoder&&) noexcept = default;
Encoder& Encoder::operator=(Encoder&&) noexcept = default;

bool Encoder::init(int engine)
{
    // The unsigned cast turns negative engines into huge values, so only engines 0 and 1 pass.
    if (static_cast<unsigned>(engine) > 1u)
        return false;
    // An existing back end of the same engine is kept with its state; any other is destroyed
    // before the new one is made.
    if (backend && backend->engine_id() == engine)
        return true;
    backend.reset();
    // With nothrow, a failed allocation leaves backend null while init still returns true, which
    // is why open checks backend again after init.
    backend.reset(new (std::nothrow) AVEncoder());
    return true;
}

bool Encoder::open(int engine, std::string filename, EncodeParameters params, EncoderError& error)
{
    if (!backend) {
        if (!init(engine)) {
            std::printf("init(%d) failed\n", engine);
            std::fflush(stdout);
            return false;
        }
        if (!backend)
            return false;
    }
    return backend->open(filename, params, error);
}

int Encoder::encode(unsigned char* y, unsigned char* u, unsigned char* v, unsigned int strideY, unsigned int strideU,
                    unsigned int strideV)
{
    if (!backend) {
        printLine("Encoder::encode: Encoder not initialized.");
        return -1;
    }
    return backend->encode_video(y, u, v, strideY, strideU, strideV);
}

int Encoder::encode(unsigned char* y, unsigned char* u, unsigned char* v, unsigned int strideY, unsigned int strideU,
                    unsigned int strideV, ColorRange range)
{
    if (!backend) {
        printLine("Encoder::encode: Encoder not initialized.");
        return -1;
    }
    return backend->encode_video_range(y, u, v, strideY, strideU, strideV, range);
}

int Encoder::output_encoded_video(unsigned char* data, int size)
{
    if (!backend) {
        printLine("Encoder::output_encoded_video: Encoder not initialized.");
        return -1;
    }
    return backend->output_encoded_video(data, size);
}

int Encoder::engine_id()
{
    if (!backend) {
        printLine("Encoder::engine_id: Encoder not initialized.");
        return -1;
    }
    return backend->engine_id();
}

int Encoder::encode_audio(short* samples, unsigned char* outBuffer, int outBufferSize)
{
    return backend ? backend->encode_audio(samples, outBuffer, outBufferSize) : 0;
}

int Encoder::encode_audio(short* samples, int count, unsigned char* outBuffer, int outBufferSize)
{
    if (!backend)
        return 0;
    // The back end reads one whole frame: a shorter buffer would be read past its end.
    const int64_t frameValues =
        int64_t{backend->getAudioInputFrameSize()} * std::max(1, backend->getAudioChannels());
    // For example, a frame size of 1024 with 2 channels needs 2048 values, so a count of 2000
    // gives AVERROR(EINVAL) and nothing is encoded; the 64-bit product cannot overflow.
    if (!samples || count < 0 || count < frameValues)
        return AVERROR(EINVAL);
    return backend->encode_audio(samples, outBuffer, outBufferSize);
}

// Callers must already have a back end, since it is read without a check. The returned pointer is
// valid only while spare lives and is not assigned again, so callers keep spare across all their
// frames.
short* Encoder::silenceFrame(std::vector<short>& spare) const
{
    const int64_t frameValues =
        int64_t{backend->getAudioInputFrameSize()} * std::max(1, backend->getAudioChannels());
    if (frameValues <= kSilenceSamples)
        return silence_buffer;
    // Frames of more values than the shared zeros hold (TTA, WavPack at high rates) get their own.
    spare.assign(static_cast<size_t>(frameValues), short{0});
    return spare.data();
}

bool Encoder::encode_silence(int samples)
{
    if (!backend || !backend->hasAudio())
        return false;
    const int frameSize = backend->getAudioInputFrameSize();
    // A frame size of 0 would divide by zero; such an encoder cannot take silence frames.
    if (frameSize < 1 || samples < frameSize)
        return false;
    std::vector<short> spare;
    short* silence = silenceFrame(spare);
    // Only whole frames are encoded: 2500 samples with a frame size of 1024 give two frames, and
    // the 452 left over are not encoded.
    for (int frame = samples / frameSize; frame > 0; --frame) {
        if (backend->encode_audio(silence, nullptr, 0) < 0)
            return false;
    }
    return true;
}

void Encoder::close()
{
    if (backend)
        backend->close();
}

int Encoder::close_status()
{
    return backend ? backend->close_status() : 0;
}

bool Encoder::isVideo()
{
    return backend && backend->hasVideo();
}

bool Encoder::isAudio()
{
    return backend && backend->hasAudio();
}

int Encoder::getAudioInputFrameSize()
{
    return backend ? backend->getAudioInputFrameSize() : 0;
}

int Encoder::getAudioSampleRate()
{
    return backend ? backend->getAudioSampleRate() : 0;
}

int Encoder::getAudioChannels()
{
    return backend ? backend->getAudioChannels() : 0;
}

int64_t Encoder::behindAudioSamples()
{
    return backend ? backend->behindAudioSamples() : 0;
}

int Encoder::compareAudioVideoPTS()
{
    return backend ? static_cast<const AbstractEncoder&>(*backend).compareAudioVideoPTS() : 0;
}

int Encoder::compareAudioVideoPTS(double& difference)
{
    return backend ? backend->compareAudioVideoPTS(difference) : 0;
}

int Encoder::compareAudioVideoPTS(int& seconds, int& numerator, int& denominator, bool& flag)
{
    return backend ? backend->compareAudioVideoPTS(seconds, numerator, denominator, flag) : 0;
}

AbstractEncoder* Encoder::getBackend()
{
    return backend.get();
}

void Encoder::setBackend(AbstractEncoder* newBackend)
{
    // Calling reset with the pointer already held would destroy the encoder being installed;
    // otherwise the old back end is destroyed and the new one is owned.
    if (backend.get() == newBackend)
        return;
    backend.reset(newBackend);
}

}  // namespace tarn
