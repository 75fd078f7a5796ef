// Encoder front end: parameters record, error texts, engine rules, printed lines, silence frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

extern "C" {
#include <libavutil/error.h>
}

#include <tarn/av_encoder.h>
#include <tarn/encoder.h>

#include "encoding_test_support.h"

namespace tarn::test {
namespace {

// Reads the default record as twenty 32-bit words and compares each with the expected values in
// field order. This only works while every field up to audioChannels is 4 bytes wide with no
// padding between them. The failure message counts fields from 1, so it names the first word that
// moved or changed.
TEST(EncodeParameters, DefaultsAndLayout)
{
    const EncodeParameters params;
    // The record crosses the boundary by value: check the values in field order through its raw words.
    const int32_t expected[20] = {13, 0, 0, 1, 1, 1, 1, 0, 0, 2000000, 10, -1, 50, 25, 1, 25, 0, 64000, 44100, 2};
    // Twenty words are 80 bytes, so the record must be at least that large for this read to stay
    // inside it.
    const auto* words = reinterpret_cast<const int32_t*>(&params);
    for (int index = 0; index < 20; ++index)
        EXPECT_EQ(words[index], expected[index]) << "field " << index + 1;
    // 76 bytes is 19 words of 4 bytes, so audioChannels must be the twentieth word, whose expected
    // default above is 2. Any field inserted or widened before it shifts this offset.
    EXPECT_EQ(reinterpret_cast<const char*>(&params.audioChannels) - reinterpret_cast<const char*>(&params), 76);
}

// Each listed code maps to its own text. Codes that fall between or outside the known ones (9,
// 899, -1) all give "Unknown Error". hasError is true for every nonzero id, including those
// without a text of their own.
TEST(EncoderError, TextOfEveryCode)
{
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {0, "No error."},
        {1, "Could not find a suitable output format."},
        {2, "Memory allocation error."},
        {3, "Neither video nor audio codec specified."},
        {4, "Could not add audio or video stream."},
        {5, "Invalid output format parameters."},
        {6, "Neither video nor audio could be opened."},
        {7, "Could not open file for writing."},
        {8, "Could not write header."},
        {900, "Audio error."},
        {901, "Audio could not be opened."},
        {9, "Unknown Error"},
        {899, "Unknown Error"},
        {-1, "Unknown Error"},
    };
    for (const auto& entry : cases) {
        EncoderError error;
        // The cast lets integers outside the enum, such as 899 or -1, reach the setter as they
        // are.
        error.setErrorId(static_cast<EncoderError::ErrorCode>(entry.code));
        EXPECT_EQ(error.toString(), entry.text) << entry.code;
        EXPECT_EQ(error.hasError(), entry.code != 0) << entry.code;
    }
}

// reset clears only the id: the additional text survives it. A copy taken before the reset keeps
// both the id and the text.
TEST(EncoderError, ResetKeepsTextAndCopiesCarryBoth)
{
    EncoderError error;
    EXPECT_FALSE(error.hasError());
    EXPECT_EQ(error.additionalInfo(), "");
    error.setErrorId(EncoderError::OpenFileFailed);
    error.setAdditionalInfo("disk full");
    const EncoderError copy = error;
    error.reset();
    EXPECT_EQ(error.errorId(), EncoderError::NoError);
    EXPECT_EQ(error.additionalInfo(), "disk full");
    // Feeding the text back into its own setter must leave it unchanged.
    error.setAdditionalInfo(error.additionalInfo());
    EXPECT_EQ(error.additionalInfo(), "disk full");
    EXPECT_EQ(copy.errorId(), EncoderError::OpenFileFailed);
    EXPECT_EQ(copy.additionalInfo(), "disk full");
}

// With no back end, init accepts no id above 1. Once a back end with engine id 1 is installed,
// init(2) fails without touching it, and init(1) keeps it. init(0) deletes it and installs a new
// AVEncoder. Setting the same pointer twice must not delete it.
TEST(Encoder, EngineRules)
{
    Encoder encoder;
    EXPECT_EQ(encoder.getBackend(), nullptr);
    EXPECT_FALSE(encoder.init(2));
    EXPECT_FALSE(encoder.init(-1));  // taken as unsigned: far above 1
    EXPECT_EQ(encoder.getBackend(), nullptr);

    bool destroyed = false;
    // The Encoder takes ownership and deletes the back end when it replaces it. The destroyed flag
    // lets the test see when that happens.
    auto* fake = new FakeEncoder;
    fake->destroyed = &destroyed;
    encoder.setBackend(fake);
    EXPECT_FALSE(encoder.init(2));
    EXPECT_EQ(encoder.getBackend(), fake);
    EXPECT_TRUE(encoder.init(1));  // same engine id: kept
    EXPECT_EQ(encoder.getBackend(), fake);
    encoder.setBackend(fake);  // the same back end again: not destroyed
    EXPECT_FALSE(destroyed);
    EXPECT_TRUE(encoder.init(0));  // engine 0 differs from 1: replaced by a fresh AVEncoder
    EXPECT_TRUE(destroyed);
    ASSERT_NE(dynamic_cast<AVEncoder*>(encoder.getBackend()), nullptr);
    // The new AVEncoder reports engine 1 even though init was called with 0.
    EXPECT_EQ(encoder.engine_id(), 1);
    encoder.setBackend(nullptr);
    EXPECT_EQ(encoder.getBackend(), nullptr);
}

// Three calls print "Encoder::<name>: Encoder not initialized." and return -1: encode,
// output_encoded_video and engine_id. Every other call returns 0 or false and prints nothing.
// Standard output is captured around each call on its own, so each case is checked against exactly
// its own text.
TEST(Encoder, CallsWithoutBackEnd)
{
    Encoder encoder;
    unsigned char plane[16] = {};
    short samples[16] = {};
    // 7 is a marker value: it is checked at the end to show that compareAudioVideoPTS(difference)
    // leaves its output untouched without a back end.
    double difference = 7;
    int seconds = 0, numerator = 0, denominator = 1;
    bool flag = false;
    const struct {
        const char* name;
        // A std::function returning int64_t lets calls that return int, bool or void (close,
        // through its wrapper) share one table.
        std::function<int64_t()> call;
        int64_t result;
        const char* printed;
    } cases[] = {
        {"encode", [&] { return encoder.encode(plane, plane, plane, 4, 2, 2); }, -1,
         "Encoder::encode: Encoder not initialized.\n"},
        {"output_encoded_video", [&] { return encoder.output_encoded_video(plane, 4); }, -1,
         "Encoder::output_encoded_video: Encoder not initialized.\n"},
        {"engine_id", [&] { return encoder.engine_id(); }, -1, "Encoder::engine_id: Encoder not initialized.\n"},
        {"encode_audio", [&] { return encoder.encode_audio(samples, nullptr, 0); }, 0, ""},
        {"encode_audio with count", [&] { return encoder.encode_audio(samples, 16, nullptr, 0); }, 0, ""},
        {"encode_silence", [&] { return encoder.encode_silence(5000); }, 0, ""},
        {"sync", [&] { return encoder.sync_audio_to_video_with_silence(true); }, 0, ""},
        {"isVideo", [&] { return encoder.isVideo(); }, 0, ""},
        {"isAudio", [&] { return encoder.isAudio(); }, 0, ""},
        {"frame size", [&] { return encoder.getAudioInputFrameSize(); }, 0, ""},
        {"rate", [&] { return encoder.getAudioSampleRate(); }, 0, ""},
        {"behind", [&] { return encoder.behindAudioSamples(); }, 0, ""},
        {"compare", [&] { return encoder.compareAudioVideoPTS(); }, 0, ""},
        {"compare difference", [&] { return encoder.compareAudioVideoPTS(difference); }, 0, ""},
        {"compare parts", [&] { return encoder.compareAudioVideoPTS(seconds, numerator, denominator, flag); }, 0, ""},
        {"close", [&] { encoder.close(); return int64_t{0}; }, 0, ""},
    };
    for (const auto& entry : cases) {
        testing::internal::CaptureStdout();
        const int64_t result = entry.call();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), entry.printed) << entry.name;
        EXPECT_EQ(result, entry.result) << entry.name;
    }
    EXPECT_EQ(difference, 7);
}

// An engine id that init refuses makes open print "init(5) failed" and return false. No back end
// is installed, and the EncoderError is left without an error, so the failure shows only in the
// return value and the printed line.
TEST(Encoder, OpenWithUnknownEnginePrintsAndFails)
{
    Encoder encoder;
    EncoderError error;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(encoder.open(5, "x.avi", EncodeParameters(), error));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "init(5) failed\n");
    EXPECT_EQ(encoder.getBackend(), nullptr);
    EXPECT_FALSE(error.hasError());
}

// An installed back end is used as it is, even with 7, an id that init would refuse.
// FakeEncoder::open always returns true.
TEST(Encoder, OpenKeepsAnExistingBackEndWhateverTheEngine)
{
    Encoder encoder;
    auto* fake = new FakeEncoder;
    encoder.setBackend(fake);
    EncoderError error;
    EXPECT_TRUE(encoder.open(7, "x.avi", EncodeParameters(), error));
    EXPECT_EQ(encoder.getBackend(), fake);
}

// compareAudioVideoPTS(double&) joins the fake's three parts into seconds: 1 + 1/4 = 1.25. It
// returns the fake's order, 1. The other getters pass through the fake's defaults: 77, 1024, 8000,
// true and true.
TEST(Encoder, ForwardsToTheBackEnd)
{
    Encoder encoder;
    auto* fake = new FakeEncoder;
    fake->order = 1;
    fake->reportSeconds = 1;
    fake->reportNumerator = 1;
    fake->reportDenominator = 4;
    fake->behind = 77;
    encoder.setBackend(fake);
    double difference = 0;
    EXPECT_EQ(encoder.compareAudioVideoPTS(difference), 1);
    EXPECT_DOUBLE_EQ(difference, 1.25);
    EXPECT_EQ(encoder.compareAudioVideoPTS(), 1);
    EXPECT_EQ(encoder.behindAudioSamples(), 77);
    EXPECT_EQ(encoder.getAudioInputFrameSize(), 1024);
    EXPECT_EQ(encoder.getAudioSampleRate(), 8000);
    EXPECT_TRUE(encoder.isVideo());
    EXPECT_TRUE(encoder.isAudio());
    unsigned char data[4] = {};
    EXPECT_EQ(encoder.output_encoded_video(data, 4), 4);
}

// encode_silence sends samples / frameSize whole frames of zeros: 2560 / 1024 gives 2 frames, and
// the 512 left over are dropped. It returns false with no call to the back end when there is less
// than one frame, when there is no audio stream, or when the frame size is 0 or negative.
TEST(Encoder, SilenceFrames)
{
    const struct {
        int frameSize;
        bool audio;
        int samples;
        bool result;
        int frames;
    } cases[] = {
        {1024, true, 1000, false, 0},  // less than one frame
        {1024, true, 1024, true, 1},
        {1024, true, 2560, true, 2},   // 2.5 frames: the remainder is dropped
        {1024, false, 4096, false, 0}, // no audio stream
        {0, true, 4096, false, 0},     // variable frame size reported as 0: nothing to divide by
        {-3, true, 4096, false, 0},
    };
    for (const auto& entry : cases) {
        Encoder encoder(1);
        auto* fake = new FakeEncoder;
        fake->frameSize = entry.frameSize;
        fake->audio = entry.audio;
        encoder.setBackend(fake);
        EXPECT_EQ(encoder.encode_silence(entry.samples), entry.result) << entry.frameSize << " " << entry.samples;
        EXPECT_EQ(fake->audioCalls, entry.frames) << entry.frameSize << " " << entry.samples;
        // The test reads these pointers after encode_silence has returned, so each zero buffer
        // must still be readable then. For frame sizes of 0 or below, the inner loop reads
        // nothing.
        for (const short* pointer : fake->audioPointers) {
            for (int index = 0; index < entry.frameSize; ++index)
                ASSERT_EQ(pointer[index], 0);
        }
    }
}

TEST(Encoder, SilenceCoversFramesOfEveryChannelAndSize)
{
    // One frame is frame size × channels values; frames of more than the 65536 shared zeros (TTA stereo
    // at 44.1 kHz takes 92160) get zeros of their own. Every value handed over is zero and readable.
    const struct {
        int frameSize;
        int channels;
    } cases[] = {{1024, 2}, {32768, 2}, {46080, 2}, {40000, 6}};
    for (const auto& entry : cases) {
        std::vector<std::vector<short>> frames;
        // Both silence paths are run for each size. 32768 × 2 fills exactly 65536 values, while
        // 46080 × 2 = 92160 and 40000 × 6 = 240000 go past it.
        for (const bool sync : {false, true}) {
            frames.clear();
            Encoder encoder(1);
            auto* fake = new FakeEncoder;
            fake->frameSize = entry.frameSize;
            fake->channels = entry.channels;
            fake->recordFrames = &frames;
            // behind starts at two frames and onAudio takes one frame off for each accepted frame.
            // The sync path therefore sees 0 after exactly two frames, which matches the two
            // frames that encode_silence(2 × frameSize) sends.
            fake->behind = 2 * entry.frameSize;
            fake->onAudio = [](FakeEncoder& self) { self.behind -= self.frameSize; };
            encoder.setBackend(fake);
            EXPECT_TRUE(sync ? encoder.sync_audio_to_video_with_silence(false) : encoder.encode_silence(2 * entry.frameSize));
            ASSERT_EQ(frames.size(), 2u) << entry.frameSize;
            for (const auto& frame : frames) {
                ASSERT_EQ(frame.size(), static_cast<size_t>(entry.frameSize) * entry.channels);
                // Every value copied from each frame must be zero. Because the fake copies all
                // frameSize × channels values, this also shows that the whole frame can be read.
                EXPECT_EQ(std::count(frame.begin(), frame.end(), short{0}), static_cast<long>(frame.size()));
            }
        }
    }
}

// The back end refuses every frame with ENOSPC. encode_silence(4096) would need four 1024-sample
// frames but stops after the first refusal and returns false. The sync path also stops after a
// single call, even though behind stays at 5000.
TEST(Encoder, RefusedSilenceStopsAndSaysSo)
{
    Encoder encoder(1);
    auto* fake = new FakeEncoder;
    fake->audioResult = AVERROR(ENOSPC);
    fake->behind = 5000;  // would never shrink: only a stop on refusal ends the lag loop
    encoder.setBackend(fake);
    EXPECT_FALSE(encoder.encode_silence(4096));
    EXPECT_EQ(fake->audioCalls, 1);
    EXPECT_FALSE(encoder.sync_audio_to_video_with_silence(true));
    EXPECT_EQ(fake->audioCalls, 2);
}

// encode_audio with a count needs at least frameSize × channels values. For 1024 × 2 that is 2048,
// so 2047 is refused and 5000 is taken. Refusal returns AVERROR(EINVAL) without calling the back
// end. A negative count is refused, a frame size of 0 accepts a count of 0, and a null buffer is
// refused whatever the count.
TEST(Encoder, EncodeAudioRefusesABufferShorterThanAFrame)
{
    const struct {
        int frameSize;
        int channels;
        int count;
        bool passed;
    } cases[] = {
        {1024, 1, 1024, true}, {1024, 1, 1023, false}, {1024, 2, 2047, false}, {1024, 2, 2048, true},
        {1024, 2, 5000, true}, {1024, 2, -1, false},   {0, 1, 0, true},
    };
    for (const auto& entry : cases) {
        Encoder encoder(1);
        auto* fake = new FakeEncoder;
        fake->frameSize = entry.frameSize;
        fake->channels = entry.channels;
        encoder.setBackend(fake);
        // The vector holds at least one element, so a real buffer is passed even for counts 0 and
        // -1. This keeps those cases apart from the null-buffer case after the loop.
        std::vector<short> samples(static_cast<size_t>(std::max(entry.count, 1)));
        const int result = encoder.encode_audio(samples.data(), entry.count, nullptr, 0);
        EXPECT_EQ(result, entry.passed ? 0 : AVERROR(EINVAL)) << entry.frameSize << " x " << entry.channels << " / "
                                                             << entry.count;
        EXPECT_EQ(fake->audioCalls, entry.passed ? 1 : 0) << entry.count;
    }
    Encoder encoder(1);
    encoder.setBackend(new FakeEncoder);
    EXPECT_EQ(encoder.encode_audio(nullptr, 4096, nullptr, 0), AVERROR(EINVAL));
}

// Moving an Encoder hands the back end to the new one, without deleting it during the move. It is
// deleted once the scope holding both encoders ends.
TEST(Encoder, MovedEncoderKeepsItsBackEnd)
{
    bool destroyed = false;
    auto* fake = new FakeEncoder;
    fake->destroyed = &destroyed;
    {
        Encoder first;
        first.setBackend(fake);
        Encoder second(std::move(first));
        EXPECT_EQ(second.getBackend(), fake);
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace tarn::test
