// AudioBufferEncoder against a back end whose frame size, channels and audio/video ordering the test sets.

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include <tarn/audio_buffer_encoder.h>
#include <tarn/encoder.h>

#include "common/test_support.h"
#include "encoding_test_support.h"

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/error.h>
}

namespace tarn::test {
namespace {

// An Encoder over a FakeEncoder that records a copy of every frame it is handed.
struct Rig {
    Encoder encoder;
    // Kept as a raw pointer after setBackend so a test can change order, audioResult, behind or
    // onAudio between calls.
    FakeEncoder* fake = new FakeEncoder;
    // One entry per frame the fake accepted, filled through recordFrames; refused calls add none,
    // as RefusedFramesAreNotCountedAndStayStored shows.
    std::vector<std::vector<short>> frames;

    // order is what the fake reports for audio against video: -1 (behind) lets enqueue encode
    // frames, while 0 (level) and 1 (ahead) make a fresh enqueue only store, as
    // ClosedGateStoresEverythingUntilForced checks.
    explicit Rig(int frameSize, int channels = 1, int order = -1)
    {
        fake->frameSize = frameSize;
        fake->channels = channels;
        fake->order = order;
        fake->recordFrames = &frames;
        encoder.setBackend(fake);
    }
};

// Distinct consecutive values, so any lost, repeated or reordered value shows in the frame
// comparisons.
std::vector<short> ramp(size_t count, short first = 1)
{
    std::vector<short> values(count);
    std::iota(values.begin(), values.end(), first);
    return values;
}

// The audio buffer is 128 KiB: keep it off the stack of the test.
std::unique_ptr<AudioBufferEncoder> makeBuffer()
{
    return std::make_unique<AudioBufferEncoder>();
}

TEST(AudioBufferEncoder, FreshBufferQueries)
{
    auto buffer = makeBuffer();
    // 65536 short values are the 128 KiB mentioned above; a fresh buffer has all of it as room and
    // fits exactly that many.
    EXPECT_EQ(buffer->capacity(), 65536u);
    EXPECT_EQ(buffer->buffered(), 0u);
    EXPECT_EQ(buffer->encoded(), 0u);
    EXPECT_TRUE(buffer->isEmpty());
    EXPECT_FALSE(buffer->hasData());
    EXPECT_FALSE(buffer->hasSilence());
    EXPECT_EQ(buffer->room(), 65536u);
    EXPECT_TRUE(buffer->fits(65536));
    EXPECT_FALSE(buffer->fits(65537));
    EXPECT_EQ(buffer->max_enqueue_samples(), 4294967295u);
    EXPECT_TRUE(buffer->is_continuous());
    // The discontinuity flag alone flips three queries: is_continuous goes false while out_of_sync
    // and skipped_forward go true.
    buffer->set_discontinuity_flag(true);
    EXPECT_FALSE(buffer->is_continuous());
    EXPECT_TRUE(buffer->out_of_sync());
    EXPECT_TRUE(buffer->skipped_forward());
}

TEST(AudioBufferEncoder, OpenGateEncodesThroughTheBufferThenStraightFromTheInput)
{
    Rig rig(1024);
    auto buffer = makeBuffer();
    std::vector<short> input = ramp(2500);
    unsigned encodedCount = 0;
    // 2500 values, frame 1024: the buffer starts empty, so the first frame passes through it, the
    // second is taken from the input, and 2500 - 2048 = 452 stay stored.
    ASSERT_TRUE(buffer->enqueue(rig.encoder, input.data(), 2500, encodedCount, false));
    EXPECT_EQ(encodedCount, 2048u);
    EXPECT_EQ(buffer->encoded(), 2048u);
    EXPECT_EQ(buffer->buffered(), 452u);
    ASSERT_EQ(rig.frames.size(), 2u);
    EXPECT_NE(rig.fake->audioPointers[0], input.data()) << "the first frame is copied through the buffer";
    EXPECT_EQ(rig.fake->audioPointers[1], input.data() + 1024) << "the second is encoded in place";
    EXPECT_EQ(rig.frames[0], std::vector<short>(input.begin(), input.begin() + 1024));
    EXPECT_EQ(rig.frames[1], std::vector<short>(input.begin() + 1024, input.begin() + 2048));

    // The 452 stored values lead the next frame.
    std::vector<short> more = ramp(600, 3000);
    // 452 stored + 600 new = 1052: one frame of 1024 goes out, made of the 452 stored values then
    // the first 572 new ones, leaving 28.
    ASSERT_TRUE(buffer->enqueue(rig.encoder, more.data(), 600, false));
    ASSERT_EQ(rig.frames.size(), 3u);
    std::vector<short> expected(input.begin() + 2048, input.end());
    expected.insert(expected.end(), more.begin(), more.begin() + 572);
    EXPECT_EQ(rig.frames[2], expected);
    EXPECT_EQ(buffer->buffered(), 28u);
}

TEST(AudioBufferEncoder, ClosedGateStoresEverythingUntilForced)
{
    for (const int order : {0, 1}) {
        Rig rig(1024, 1, order);
        auto buffer = makeBuffer();
        std::vector<short> input = ramp(3000);
        ASSERT_TRUE(buffer->enqueue(rig.encoder, input.data(), 3000, false));
        EXPECT_EQ(rig.frames.size(), 0u) << order;
        EXPECT_EQ(buffer->buffered(), 3000u);
        // Without force the closed gate keeps all 3000; with force only whole frames go out, 2 x
        // 1024 = 2048, and the 952 left over stay stored.
        EXPECT_EQ(buffer->flush_to_sync(rig.encoder, false), 0);
        EXPECT_EQ(buffer->flush_to_sync(rig.encoder, true), 2048);
        EXPECT_EQ(buffer->buffered(), 952u);
        ASSERT_EQ(rig.frames.size(), 2u);
        EXPECT_EQ(rig.frames[1], std::vector<short>(input.begin() + 1024, input.begin() + 2048));
    }
}

TEST(AudioBufferEncoder, PendingSilenceIsWrittenOnlyWhenAFrameNeedsIt)
{
    Rig rig(1024, 1, 1);  // gate closed while filling
    auto buffer = makeBuffer();
    std::vector<short> input = ramp(1000);
    ASSERT_TRUE(buffer->enqueue(rig.encoder, input.data(), 1000, false));
    // While the gate is closed the 3000 silence values stay pending rather than stored: buffered()
    // counts only the 1000 real values, yet the call returns 1.
    EXPECT_EQ(buffer->enqueue_silence(rig.encoder, 3000, false), 1);
    EXPECT_EQ(buffer->buffered(), 1000u);
    EXPECT_TRUE(buffer->hasSilence());
    EXPECT_EQ(rig.frames.size(), 0u);

    rig.fake->order = -1;
    // With audio behind, the flush writes 1000 real + 3000 silence = 4000 values as three frames
    // (3072): the first is the 1000 values padded with 24 zeros, and 4000 - 3072 = 928 zeros are
    // left stored.
    EXPECT_EQ(buffer->flush_to_sync(rig.encoder, false), 3072);
    ASSERT_EQ(rig.frames.size(), 3u);
    std::vector<short> first(input);
    first.resize(1024, 0);
    EXPECT_EQ(rig.frames[0], first);
    EXPECT_EQ(rig.frames[1], std::vector<short>(1024, 0));
    EXPECT_EQ(rig.frames[2], std::vector<short>(1024, 0));
    EXPECT_EQ(buffer->buffered(), 928u) << "the last 928 values of silence are now stored zeros";
    EXPECT_FALSE(buffer->hasSilence());

    std::vector<short> tail = ramp(96, 500);
    // 928 stored zeros + 96 new values complete one frame of exactly 1024.
    ASSERT_TRUE(buffer->enqueue(rig.encoder, tail.data(), 96, false));
    ASSERT_EQ(rig.frames.size(), 4u);
    std::vector<short> expected(928, 0);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(rig.frames[3], expected);
}

TEST(AudioBufferEncoder, StereoFramesAreFrameSizeTimesChannelsValues)
{
    // 1024 samples per channel, two channels: one encode_audio call reads 2048 values.
    Rig rig(1024, 2);
    auto buffer = makeBuffer();
    std::vector<short> input = ramp(5000);
    unsigned encodedCount = 0;
    // 5000 values at 2048 per frame: two frames (4096) go out and 904 stay stored.
    ASSERT_TRUE(buffer->enqueue(rig.encoder, input.data(), 5000, encodedCount, false));
    EXPECT_EQ(encodedCount, 4096u);
    EXPECT_EQ(buffer->buffered(), 904u);
    ASSERT_EQ(rig.frames.size(), 2u);
    EXPECT_EQ(rig.frames[0], std::vector<short>(input.begin(), input.begin() + 2048));
    EXPECT_EQ(rig.frames[1], std::vector<short>(input.begin() + 2048, input.begin() + 4096));

    // Silence frames are whole stereo frames too.
    EXPECT_EQ(buffer->enqueue_silence(rig.encoder, 4096, false), 1);
    ASSERT_EQ(rig.frames.size(), 4u);
    std::vector<short> mixed(input.begin() + 4096, input.end());
    mixed.resize(2048, 0);
    EXPECT_EQ(rig.frames[2], mixed);
    EXPECT_EQ(rig.frames[3], std::vector<short>(2048, 0));
}

TEST(AudioBufferEncoder, WholeFramesFromTheInputStopWhenAudioAndVideoAreLevel)
{
    Rig rig(100);
    // Audio behind for the first two frames, then level: the loop stops there and stores the rest.
    rig.fake->onAudio = [](FakeEncoder& fake) { fake.order = fake.audioCalls >= 2 ? 0 : -1; };
    auto buffer = makeBuffer();
    std::vector<short> input = ramp(1000);
    // 1000 values, frame 100: two frames are encoded from the input, then level ends the loop and
    // 1000 - 200 = 800 are stored.
    ASSERT_TRUE(buffer->enqueue(rig.encoder, input.data(), 1000, false));
    EXPECT_EQ(rig.frames.size(), 2u);
    EXPECT_EQ(buffer->buffered(), 800u);

    // While audio is ahead the loop goes on (only "level" stops it).
    Rig ahead(100);
    ahead.fake->onAudio = [](FakeEncoder& fake) { fake.order = fake.audioCalls >= 2 ? 1 : -1; };
    auto second = makeBuffer();
    ASSERT_TRUE(second->enqueue(ahead.encoder, input.data(), 1000, false));
    // Ahead does not end the loop: all 1000 / 100 = 10 frames go out and nothing is stored.
    EXPECT_EQ(ahead.frames.size(), 10u);
    EXPECT_EQ(second->buffered(), 0u);
}

TEST(AudioBufferEncoder, FullBuffer)
{
    Rig rig(1024, 1, 1);
    auto buffer = makeBuffer();
    std::vector<short> big = ramp(70000);
    // 70000 is more than the 65536 capacity: the whole call fails and nothing is stored, not even
    // the part that would fit.
    EXPECT_FALSE(buffer->enqueue(rig.encoder, big.data(), 70000, false));
    EXPECT_TRUE(buffer->isEmpty());

    ASSERT_TRUE(buffer->enqueue(rig.encoder, big.data(), 65000, false));
    // 65000 stored leaves 536 of room, too little for 600 zeros in front.
    EXPECT_FALSE(buffer->push_silence_at_front(600));
    testing::internal::CaptureStdout();
    // 1000 silence values do not fit in the 536 left: a notice is printed, the call still returns
    // 1, buffered() stays 65000 and room() reads 0.
    EXPECT_EQ(buffer->enqueue_silence(rig.encoder, 1000, false), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "audio buffer full, silence will be encoded\n");
    EXPECT_EQ(buffer->buffered(), 65000u);
    EXPECT_EQ(buffer->room(), 0u);
    // 65000 stored + 1000 pending exceeds 65536, so even fits(0) fails, while the exactly full
    // buffer below still fits(0).
    EXPECT_FALSE(buffer->fits(0));
    buffer->discard_front(65500);
    EXPECT_EQ(buffer->buffered(), 0u);
    // discard_front(65500) removes all 65000 stored values and 500 of the pending silence, so room
    // is 65536 - 500 = 65036.
    EXPECT_EQ(buffer->room(), 65036u) << "1000 - 500 values of silence were left";

    auto full = makeBuffer();
    ASSERT_TRUE(full->enqueue(rig.encoder, big.data(), 65536, false));
    EXPECT_TRUE(full->fits(0));
    EXPECT_EQ(full->room(), 0u);
    // With no room left enqueue_some takes none of the 10 values and returns 0, which the next
    // line reads as false.
    EXPECT_EQ(full->enqueue_some(rig.encoder, big.data(), 10, false), 0);
    EXPECT_FALSE(full->enqueue_some(rig.encoder, big.data(), 10, false));

    // Input that only partly fits: what fits is stored, the rest becomes silence.
    auto partly = makeBuffer();
    ASSERT_TRUE(partly->enqueue(rig.encoder, big.data(), 65000, false));
    testing::internal::CaptureStdout();
    unsigned encodedCount = 0;
    // 536 of the 1000 values fit: the call returns 536, the count taken, and unlike
    // enqueue_silence above prints nothing.
    EXPECT_EQ(partly->enqueue_some(rig.encoder, big.data(), 1000, encodedCount, false), 536);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(partly->buffered(), 65536u);
}

TEST(AudioBufferEncoder, WithoutUsableEncoderNothingChanges)
{
    std::vector<short> input = ramp(3000);
    // The last case asks 40000 samples x 2 channels = 80000 values per frame, more than the 65536
    // the buffer holds.
    const struct {
        const char* name;
        bool backend;
        bool audio;
        int frameSize;
        int channels;
    } cases[] = {
        {"no back end", false, true, 1024, 1},
        {"no audio", true, false, 1024, 1},
        {"frame size 0", true, true, 0, 1},
        {"frame larger than the buffer", true, true, 40000, 2},
    };
    for (const auto& entry : cases) {
        Encoder encoder;
        if (entry.backend) {
            auto* fake = new FakeEncoder;
            fake->audio = entry.audio;
            fake->frameSize = entry.frameSize;
            fake->channels = entry.channels;
            encoder.setBackend(fake);
        }
        auto buffer = makeBuffer();
        // With no usable encoder enqueue_silence returns -1 and leaves no pending silence behind.
        EXPECT_EQ(buffer->enqueue_silence(encoder, 100, true), -1) << entry.name;
        EXPECT_TRUE(buffer->isEmpty()) << entry.name;
        // Nothing stored and nothing encoded: the host is told so.
        unsigned encodedCount = 99;
        EXPECT_FALSE(buffer->enqueue(encoder, input.data(), 3000, encodedCount, true)) << entry.name;
        EXPECT_EQ(encodedCount, 0u) << entry.name;
        EXPECT_FALSE(buffer->enqueue(encoder, input.data(), 3000, true)) << entry.name;
        EXPECT_EQ(buffer->enqueue_some(encoder, input.data(), 3000, encodedCount, true), 0) << entry.name;
        EXPECT_FALSE(buffer->enqueue_some(encoder, input.data(), 3000, true)) << entry.name;
        EXPECT_TRUE(buffer->isEmpty()) << entry.name;
        EXPECT_EQ(buffer->encoded(), 0u) << entry.name;
        // Forcing still encodes nothing and returns 0.
        EXPECT_EQ(buffer->flush_to_sync(encoder, true), 0) << entry.name;
    }
}

TEST(AudioBufferEncoder, RefusedFramesAreNotCountedAndStayStored)
{
    // The back end refuses every frame (closed file, full disk): each call says so, counts nothing, sends
    // nothing more after the refusal, and loses no value; once the back end takes frames again they go out
    // in order.
    Rig rig(1024);
    // Every audio call on the fake now returns this FFmpeg error.
    rig.fake->audioResult = AVERROR(ENOSPC);
    auto buffer = makeBuffer();
    std::vector<short> input = ramp(2500);
    unsigned encodedCount = 99;
    EXPECT_FALSE(buffer->enqueue(rig.encoder, input.data(), 2500, encodedCount, false));
    EXPECT_EQ(encodedCount, 0u);
    EXPECT_EQ(buffer->encoded(), 0u);
    // One refused call ends the attempt: no second frame is tried and all 2500 values remain
    // stored.
    EXPECT_EQ(rig.fake->audioCalls, 1);
    EXPECT_EQ(buffer->buffered(), 2500u);
    // The silence attempt makes one more audio call, is refused and returns -1.
    EXPECT_EQ(buffer->enqueue_silence(rig.encoder, 600, false), -1);
    EXPECT_EQ(rig.fake->audioCalls, 2);
    EXPECT_TRUE(buffer->hasSilence()) << "refused silence stays pending";
    std::vector<short> more = ramp(100, 5000);
    // With encodedCount, enqueue_some reports the refusal as -1; without it, as false.
    EXPECT_EQ(buffer->enqueue_some(rig.encoder, more.data(), 100, encodedCount, false), -1);
    EXPECT_FALSE(buffer->enqueue_some(rig.encoder, more.data(), 100, false));
    EXPECT_EQ(buffer->flush_to_sync(rig.encoder, true), 0);
    EXPECT_TRUE(rig.frames.empty());

    rig.fake->audioResult = 0;
    // 2500 stored + 600 pending silence = 3100 values: three forced frames of 1024 (3072), the
    // third being the last 452 values and 572 zeros.
    EXPECT_EQ(buffer->flush_to_sync(rig.encoder, true), 3 * 1024);
    ASSERT_EQ(rig.frames.size(), 3u);
    EXPECT_EQ(rig.frames[0], std::vector<short>(input.begin(), input.begin() + 1024));
    EXPECT_EQ(rig.frames[1], std::vector<short>(input.begin() + 1024, input.begin() + 2048));
    std::vector<short> third(input.begin() + 2048, input.end());
    third.resize(1024, 0);  // the pending silence follows the stored values
    EXPECT_EQ(rig.frames[2], third);
}

TEST(AudioBufferEncoder, AfterCloseNothingIsCountedAsEncoded)
{
    EncodeParameters params;
    // 0 is AV_CODEC_ID_NONE, so the file gets an MP2 audio stream only.
    params.videoCodecId = 0;
    params.audioCodecId = AV_CODEC_ID_MP2;
    params.audioChannels = 1;
    Encoder encoder(1);
    EncoderError error;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(encoder.open(1, scratchDir("buffer_closed") + "/closed.mkv", params, error));
    testing::internal::GetCapturedStdout();
    auto buffer = makeBuffer();
    std::vector<short> input = ramp(3000);
    unsigned encodedCount = 0;
    // 1152 is one MP2 frame, so exactly that many values are encoded and counted.
    ASSERT_TRUE(buffer->enqueue(encoder, input.data(), 1152, encodedCount, true));
    EXPECT_EQ(encodedCount, 1152u);
    encoder.close();
    // On the closed encoder the encode fails, encodedCount is reset to 0 and the running encoded()
    // total keeps 1152.
    EXPECT_FALSE(buffer->enqueue(encoder, input.data(), 1152, encodedCount, true));
    EXPECT_EQ(encodedCount, 0u);
    EXPECT_EQ(buffer->encoded(), 1152u);
}

TEST(AudioBufferEncoder, ChangesWithoutEncoding)
{
    Rig rig(1024, 1, 1);  // gate closed: everything stays stored
    std::vector<short> input = ramp(100);
    // A fresh buffer holding ramp(100) and, when silence is nonzero, that much pending silence;
    // the rig's closed gate keeps both unencoded.
    auto setUp = [&](unsigned silence) {
        auto buffer = makeBuffer();
        buffer->enqueue(rig.encoder, input.data(), 100, false);
        if (silence)
            buffer->enqueue_silence(rig.encoder, silence, false);
        return buffer;
    };
    const struct {
        const char* name;
        unsigned silence;
        std::function<void(AudioBufferEncoder&)> change;
        unsigned buffered;
        unsigned room;  ///< 65536 - buffered - silence
    } cases[] = {
        {"discard", 50, [](AudioBufferEncoder& b) { b.discard(); }, 0, 65536},
        {"discard_silence", 50, [](AudioBufferEncoder& b) { b.discard_silence(); }, 100, 65436},
        {"discard_front 0", 50, [](AudioBufferEncoder& b) { b.discard_front(0); }, 100, 65386},
        {"discard_front 30", 50, [](AudioBufferEncoder& b) { b.discard_front(30); }, 70, 65416},
        {"discard_front into silence", 50, [](AudioBufferEncoder& b) { b.discard_front(120); }, 0, 65506},
        {"discard_front past all", 50, [](AudioBufferEncoder& b) { b.discard_front(1000); }, 0, 65536},
        {"discard offset 0", 50, [](AudioBufferEncoder& b) { b.discard(0, 10); }, 100, 65386},
        {"discard count 0", 50, [](AudioBufferEncoder& b) { b.discard(5, 0); }, 100, 65386},
        {"discard inside stored", 50, [](AudioBufferEncoder& b) { b.discard(10, 20); }, 80, 65406},
        {"discard across into silence", 50, [](AudioBufferEncoder& b) { b.discard(90, 20); }, 90, 65406},
        {"discard to the end", 50, [](AudioBufferEncoder& b) { b.discard(90, 500); }, 90, 65446},
        {"discard inside silence", 50, [](AudioBufferEncoder& b) { b.discard(110, 20); }, 100, 65406},
        {"discard silence tail", 50, [](AudioBufferEncoder& b) { b.discard(120, 100); }, 100, 65416},
        {"discard beyond everything", 50, [](AudioBufferEncoder& b) { b.discard(400, 10); }, 100, 65386},
        {"push 0", 0, [](AudioBufferEncoder& b) { EXPECT_TRUE(b.push_silence_at_front(0)); }, 100, 65436},
        {"push -1", 0, [](AudioBufferEncoder& b) { EXPECT_FALSE(b.push_silence_at_front(-1)); }, 100, 65436},
        {"push 40", 0, [](AudioBufferEncoder& b) { EXPECT_TRUE(b.push_silence_at_front(40)); }, 140, 65396},
        {"reset_encoded", 0, [](AudioBufferEncoder& b) { b.reset_encoded(); }, 100, 65436},
    };
    // discard(offset, count) indexes stored values first, then pending silence; offset 0 or count
    // 0 changes nothing. E.g. discard(90, 20) removes 10 stored and 10 silence: buffered 90, room
    // 65536 - 90 - 40 = 65406; discard_front(120) takes all 100 stored and 20 silence: room 65536
    // - 30 = 65506.
    for (const auto& entry : cases) {
        auto buffer = setUp(entry.silence);
        entry.change(*buffer);
        EXPECT_EQ(buffer->buffered(), entry.buffered) << entry.name;
        EXPECT_EQ(buffer->room(), entry.room) << entry.name;
    }

    // The values really move: remove 20 in the middle, push 4 zeros in front, and force the frame out.
    Rig open(84);
    auto buffer = setUp(0);
    buffer->discard(10, 20);
    ASSERT_TRUE(buffer->push_silence_at_front(4));
    EXPECT_EQ(buffer->flush_to_sync(open.encoder, true), 84);
    ASSERT_EQ(open.frames.size(), 1u);
    std::vector<short> expected(4, 0);
    expected.insert(expected.end(), input.begin(), input.begin() + 10);
    expected.insert(expected.end(), input.begin() + 30, input.begin() + 100);
    EXPECT_EQ(open.frames[0], expected);
}

TEST(AudioBufferEncoder, RoomCountsTheEncodersLag)
{
    Rig rig(1024);
    auto buffer = makeBuffer();
    rig.fake->behind = 500;
    // A lag of 500 adds to the room, 65536 + 500 = 66036; a negative lag adds nothing, and an
    // encoder without back end gives the plain capacity.
    EXPECT_EQ(buffer->room(rig.encoder), 66036u);
    rig.fake->behind = -500;
    EXPECT_EQ(buffer->room(rig.encoder), 65536u);
    Encoder empty;
    EXPECT_EQ(buffer->room(empty), 65536u);
}

TEST(AudioBufferEncoder, CopiesCarryStoreCountersAndMark)
{
    Rig rig(1024, 1, 1);
    auto buffer = makeBuffer();
    std::vector<short> input = ramp(300);
    buffer->enqueue(rig.encoder, input.data(), 300, false);
    buffer->set_discontinuity_flag(true);
    auto copy = makeBuffer();
    *copy = *buffer;
    EXPECT_EQ(copy->buffered(), 300u);
    EXPECT_TRUE(copy->out_of_sync());
    Rig open(300);
    // Frame size 300 matches the 300 copied values, so the forced flush emits them as one frame.
    copy->flush_to_sync(open.encoder, true);
    ASSERT_EQ(open.frames.size(), 1u);
    EXPECT_EQ(open.frames[0], input);
}

TEST(EncoderSync, SilenceFillsTheLag)
{
    // Each fake call lowers behind by frameSize. Not final: 3000 gives two frames and stops at
    // 952, below a frame; 500 gives none. Final adds one frame for a remainder, even when ahead
    // (-200), but exactly level (2048 to 0) gets none. Frame size 0 returns false.
    const struct {
        const char* name;
        int frameSize;
        int64_t behind;
        bool final;
        bool result;
        int frames;
    } cases[] = {
        {"two frames of lag", 1024, 3000, false, true, 2},
        {"two frames then the final one", 1024, 3000, true, true, 3},
        {"exactly level", 1024, 2048, true, true, 2},
        {"less than a frame, not final", 1024, 500, false, true, 0},
        {"frame size 0 ends", 0, 3000, true, false, 0},
        {"ahead", 1024, -200, true, true, 1},
    };
    for (const auto& entry : cases) {
        Encoder encoder;
        auto* fake = new FakeEncoder;
        fake->frameSize = entry.frameSize;
        fake->behind = entry.behind;
        fake->onAudio = [](FakeEncoder& self) { self.behind -= self.frameSize; };
        encoder.setBackend(fake);
        EXPECT_EQ(encoder.sync_audio_to_video_with_silence(entry.final), entry.result) << entry.name;
        EXPECT_EQ(fake->audioCalls, entry.frames) << entry.name;
    }
    Encoder noAudio;
    auto* fake = new FakeEncoder;
    fake->audio = false;
    fake->behind = 5000;
    noAudio.setBackend(fake);
    // Without an audio stream the sync fails and no audio call is made.
    EXPECT_FALSE(noAudio.sync_audio_to_video_with_silence(true));
    EXPECT_EQ(fake->audioCalls, 0);
}

}  // namespace
}  // namespace tarn::test
