// tarn-codecs encode: writes a moving test pattern with a tone into any container through tarn::Encoder.

#include "tarn-codecs/encode.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
}

#include <tarn/audio_buffer_encoder.h>
#include <tarn/encoder.h>

#include "tarn-codecs/media_probe.h"
#include "tarn-codecs/test_pattern.h"

namespace tarntool {

// Resolution order: the words "none" and "auto", then a decimal number, then an FFmpeg encoder
// name; e.g. "none" gives 0, "auto" gives AV_CODEC_ID_PROBE, "27" gives 27, "mpeg4" gives that
// encoder's id, and anything unmatched gives -1.
int codecIdFromText(const std::string& text)
{
    if (text == "none")
        return 0;
    if (text == "auto")
        return AV_CODEC_ID_PROBE;
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    // The text is a number only when strtol consumed all of it; the empty check keeps "" from
    // counting as 0, since strtol leaves end at the terminator there. A negative number such as
    // "-5" is returned as is, and the caller rejects it as unknown.
    if (!text.empty() && *end == '\0')
        return static_cast<int>(number);
    if (const AVCodec* codec = avcodec_find_encoder_by_name(text.c_str()))
        return codec->id;
    return -1;
}

// Defaults are set first: both codecs "auto" and 320x240. Options may come in any order; the one
// argument not starting with "--" is the output, and every option takes the next argument as its
// value even when that value itself starts with "--".
bool parseEncodeArguments(const Arguments& arguments, EncodeRequest& request)
{
    request.params.videoCodecId = AV_CODEC_ID_PROBE;
    request.params.audioCodecId = AV_CODEC_ID_PROBE;
    request.params.targetWidth = 320;
    request.params.targetHeight = 240;
    for (size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        const bool hasValue = index + 1 < arguments.size();
        if (argument.rfind("--", 0) != 0) {
            if (!request.output.empty()) {
                std::fprintf(stderr, "encode: more than one output file\n");
                return false;
            }
            request.output = argument;
            continue;
        }
        if (!hasValue) {
            std::fprintf(stderr, "encode: %s needs a value\n", argument.c_str());
            return false;
        }
        // Advances index past the value, so the loop resumes after it.
        const std::string value = arguments[++index];
        if (argument == "--vcodec" || argument == "--acodec") {
            const int id = codecIdFromText(value);
            if (id < 0) {
                std::fprintf(stderr, "encode: unknown codec '%s'\n", value.c_str());
                return false;
            }
            (argument == "--vcodec" ? request.params.videoCodecId : request.params.audioCodecId) = id;
        } else if (argument == "--size") {
            // "640x480" reads as 640 and 480; both must lie in 1 to 8192. A partly matching value
            // may already have overwritten the size, but parsing then stops with false.
            if (std::sscanf(value.c_str(), "%dx%d", &request.params.targetWidth, &request.params.targetHeight) != 2 ||
                request.params.targetWidth < 1 || request.params.targetHeight < 1 ||
                request.params.targetWidth > 8192 || request.params.targetHeight > 8192) {
                std::fprintf(stderr, "encode: --size wants WxH (1 to 8192)\n");
                return false;
            }
        } else if (argument == "--fps") {
            int numerator = 0;
            int denominator = 1;
            // "25" reads one number and keeps the denominator 1; "30000/1001" reads both.
            const int read = std::sscanf(value.c_str(), "%d/%d", &numerator, &denominator);
            if (read < 1 || numerator < 1 || denominator < 1) {
                std::fprintf(stderr, "encode: --fps wants N or N/D\n");
                return false;
            }
            request.params.fps1 = numerator;
            request.params.fps2 = denominator;
        } else if (argument == "--seconds") {
            request.seconds = std::atof(value.c_str());
            // The negated comparison also rejects NaN, and atof returns 0 for non-numeric text,
            // which is rejected as well.
            if (!(request.seconds > 0.0) || request.seconds > 3600.0) {
                std::fprintf(stderr, "encode: --seconds wants a number above 0 (at most 3600)\n");
                return false;
            }
        } else if (argument == "--audio-blocks") {
            // atoi returns 0 for non-numeric text, so such a value fails the range check.
            request.audioBlocks = std::atoi(value.c_str());
            if (request.audioBlocks < 1 || request.audioBlocks > 32768) {
                std::fprintf(stderr, "encode: --audio-blocks wants 1 to 32768\n");
                return false;
            }
        } else {
            std::fprintf(stderr, "encode: unknown option %s\n", argument.c_str());
            return false;
        }
    }
    if (request.output.empty()) {
        std::fprintf(stderr, "encode: no output file\n");
        return false;
    }
    return true;
}

// Encoding failures are counted rather than stopping the run; the result is 1 if open fails,
// closing reports an error or any encode call failed, otherwise 0.
int runEncode(const EncodeRequest& request)
{
    tarn::Encoder encoder(1);
    tarn::EncoderError error;
    if (!encoder.open(1, request.output, request.params, error)) {
        const std::string reason = error.additionalInfo().empty() ? "" : " (" + error.additionalInfo() + ")";
        std::fprintf(stderr, "encode: cannot open %s: %s%s\n", request.output.c_str(), error.toString().c_str(),
                     reason.c_str());
        return 1;
    }
    const tarn::EncodeParameters& params = request.params;
    // Seconds times fps, rounded to nearest: 2 s at 25/1 gives 50 pictures, and 2 s at 30000/1001
    // gives 59.94 + 0.5, so 60. With no video stream there are no pictures.
    const int64_t pictures =
        encoder.isVideo() ? static_cast<int64_t>(request.seconds * params.fps1 / params.fps2 + 0.5) : 0;
    // The encoder may have taken another layout than the one asked for (mono-only encoders).
    const int channels = std::max(1, encoder.getAudioChannels());
    // A frame size of 0 or less leaves the audio vector empty and turns off both frame-by-frame
    // audio loops.
    const int frameSize = encoder.getAudioInputFrameSize();
    Tone tone(encoder.getAudioSampleRate(), channels);
    // Holds frameSize samples for each channel, the amount one tone.fill call writes.
    std::vector<short> audio(static_cast<size_t>(frameSize > 0 ? frameSize : 0) * channels);
    TestPattern pattern(params.targetWidth, params.targetHeight);

    // With --audio-blocks the tone arrives like camera audio: blocks of about N samples per channel,
    // delivered up to each picture's time, with no audio from 40 % to 60 % of the run (a gap that the host
    // marks as silence when audio returns), released through an AudioBufferEncoder.
    std::unique_ptr<tarn::AudioBufferEncoder> cameraBuffer;
    // Camera-style audio needs both streams; for audio-only output --audio-blocks has no effect.
    if (request.audioBlocks > 0 && encoder.isAudio() && encoder.isVideo())
        cameraBuffer = std::make_unique<tarn::AudioBufferEncoder>();
    const int rate = encoder.getAudioSampleRate();
    // E.g. 2 s at 48000 Hz: 96000 samples per channel, gap from 38400 to 57600, i.e. 0.80 s to
    // 1.20 s.
    const int64_t totalSamples = static_cast<int64_t>(request.seconds * rate);
    const int64_t gapStart = totalSamples * 2 / 5;
    const int64_t gapEnd = totalSamples * 3 / 5;
    int64_t delivered = 0;
    int64_t blocks = 0;
    std::vector<short> block;

    int failures = 0;
    for (int64_t index = 0; index < pictures; ++index) {
        pattern.draw(index);
        if (encoder.encode(pattern.y(), pattern.u(), pattern.v(), pattern.width(), pattern.chromaWidth(),
                           pattern.chromaWidth()) < 0)
            ++failures;
        if (cameraBuffer) {
            // Samples per channel due by the end of this picture, multiplied before dividing to
            // stay exact in integers: picture 0 at 48000 Hz and 25/1 fps gives 1 × 48000 × 1 / 25
            // = 1920.
            const int64_t due = (index + 1) * rate * static_cast<int64_t>(params.fps2) / params.fps1;
            while (delivered < due) {
                // Inside the gap nothing is delivered while this picture ends before gapEnd; once
                // due reaches gapEnd, the tone skips the gap and the whole gap is enqueued as
                // silence (samples × channels values) in one call.
                if (delivered >= gapStart && delivered < gapEnd) {
                    if (due < gapEnd)
                        break;
                    tone.skip(gapEnd - delivered);
                    cameraBuffer->enqueue_silence(encoder, static_cast<unsigned>((gapEnd - delivered) * channels), false);
                    delivered = gapEnd;
                    continue;
                }
                // Block sizes wander between 70 % and 130 % of N, as camera packets do.
                int64_t size = request.audioBlocks * (7 + (blocks * 3) % 7) / 10;
                // Cuts the last block before the gap so it ends exactly at gapStart, letting the
                // gap begin on its exact sample.
                if (delivered < gapStart)
                    size = std::min(size, gapStart - delivered);
                block.resize(static_cast<size_t>(size) * channels);
                tone.fill(block.data(), static_cast<int>(size));
                if (!cameraBuffer->enqueue(encoder, block.data(), static_cast<unsigned>(block.size()), false))
                    ++failures;
                delivered += size;
                ++blocks;
            }
        } else {
            // Audio follows the pictures: one frame at a time while it lags behind.
            while (encoder.isAudio() && frameSize > 0 && encoder.compareAudioVideoPTS() < 0) {
                tone.fill(audio.data(), frameSize);
                if (encoder.encode_audio(audio.data(), nullptr, 0) < 0)
                    ++failures;
            }
        }
        // Reports every tenth picture and the last one; the carriage return rewrites the same line
        // each time.
        if (request.progress && (index % 10 == 9 || index + 1 == pictures))
            std::fprintf(stderr, "\rencode: %lld/%lld pictures", static_cast<long long>(index + 1),
                         static_cast<long long>(pictures));
    }
    if (cameraBuffer) {
        // Runs before the summary line, so the encoded and buffered counts printed are those after
        // this call.
        cameraBuffer->flush_to_sync(encoder, false);
        std::printf("   camera audio: %lld blocks, %u values encoded, %u left in the buffer, gap %.2f s to %.2f s\n",
                    static_cast<long long>(blocks), cameraBuffer->encoded(), cameraBuffer->buffered(),
                    static_cast<double>(gapStart) / rate, static_cast<double>(gapEnd) / rate);
    }
    // With no pictures to pace it, audio-only output gets whole frames for the requested time: 2 s
    // at 44100 Hz with 1024-sample frames gives 86 frames.
    if (!encoder.isVideo() && encoder.isAudio() && frameSize > 0) {
        const int64_t frames = static_cast<int64_t>(request.seconds * encoder.getAudioSampleRate() / frameSize);
        for (int64_t frame = 0; frame < frames; ++frame) {
            tone.fill(audio.data(), frameSize);
            if (encoder.encode_audio(audio.data(), nullptr, 0) < 0)
                ++failures;
        }
    }
    // Closing comes before its status is read; the newline ends the carriage-return progress line.
    encoder.close();
    if (request.progress && pictures > 0)
        std::fprintf(stderr, "\n");
    // A nonzero close status is an FFmpeg error code, turned into text by av_strerror, and it is
    // reported ahead of any counted failures.
    if (const int status = encoder.close_status()) {
        char reason[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(status, reason, sizeof reason);
        std::fprintf(stderr, "encode: %s was not finished: %s\n", request.output.c_str(), reason);
        return 1;
    }
    if (failures) {
        std::fprintf(stderr, "encode: %d encode calls failed\n", failures);
        return 1;
    }
    std::printf("   wrote %s\n", request.output.c_str());
    return 0;
}

namespace {

// Exit 2 for bad arguments; the media summary is printed only after a successful write.
int runEncodeCommand(const Arguments& arguments)
{
    EncodeRequest request;
    if (!parseEncodeArguments(arguments, request))
        return 2;
    const int status = runEncode(request);
    if (status == 0)
        printMediaSummary(request.output);
    return status;
}

const CommandRegistration registration(
    "encode",
    "encode OUT.ext [--vcodec NAME|ID] [--acodec NAME|ID] [--size WxH] [--fps N/D] [--seconds S]"
    " [--audio-blocks N]   writes a moving test pattern with a tone",
    runEncodeCommand);

}  // namespace

}  // namespace tarntool
