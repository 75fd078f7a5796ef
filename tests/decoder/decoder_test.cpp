/*
 * Unit tests for Decoder's front end: how init picks, keeps or refuses a codec by format letter,
 * what decode and flush give with no codec, with a kind that never decodes, or with bad arguments,
 * and how copies of a Decoder share one codec. DecoderAccess reads or replaces the codec inside a
 * Decoder, so one test can put RecordingBackend behind it and check the exact bytes the back end
 * is handed. LogCapture gathers the log items written during a test so an error's message,
 * function and level can be checked.
 */
#include <tarn/decoder.h>

#include <atomic>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include <tarn/util/log.h>

#include "codecs/decoding/decoder_access.h"
#include "common/log_capture.h"

namespace {

using tarn::VideoFrame;

// A back end that records the units it receives and returns one 2 x 2 frame per unit.
class RecordingBackend : public tarncodecs::_private::AbstractDecoder {
public:
    // The vector is only pointed to, not owned, so it must outlive the back end; the H265 kind is
    // what makes Decoder put a start code in front of each payload.
    explicit RecordingBackend(std::vector<std::vector<uint8_t>>* seen)
        : AbstractDecoder(tarncodecs::H265), m_seen(seen)
    {
    }
    std::vector<tarncodecs::DecodedPixelFormat> supportedOutputFormats() const override
    {
        return {tarncodecs::PixelYUV420P};
    }
    tarncodecs::_private::DecodedFrames decode(std::unique_ptr<tarncodecs::EncodedFrame> unit) override
    {
        // Each unit's bytes are copied into the caller's vector before any frame is made, so the
        // test sees exactly what Decoder passed on.
        const auto* data = unit->data->data();
        m_seen->emplace_back(data, data + unit->data->size());
        tarncodecs::_private::DecodedFrames frames;
        // One valid 2 x 2 picture and one default-constructed one are returned per unit, so a
        // Decoder that keeps only valid pictures yields exactly one frame per call.
        frames.push_back(std::make_unique<tarncodecs::DecodedFrame>(2, 2, tarncodecs::PixelYUV420P));
        frames.push_back(std::make_unique<tarncodecs::DecodedFrame>());  // not valid: dropped
        return frames;
    }
    // Assigns and returns true, so the wrapping CodecDecoder always counts this back end as
    // initialised.
    bool init() override { return m_open = true; }
    bool isInitialized() const override { return m_open; }

private:
    std::vector<std::vector<uint8_t>>* m_seen;
    bool m_open = false;
};

TEST(Decoder, UnknownLetterIsRefusedAndLogged)
{
    tarn::test::LogCapture log;
    Decoder decoder;
    EXPECT_FALSE(decoder.init('R', 0));
    EXPECT_FALSE(decoder.isInitialized());
    EXPECT_EQ(decoder.getFormat(), ' ');
    const std::vector<tarn::tlog::LogItem> items = log.items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].message().toStdString(), "Couldn't find decoder for format R");
    EXPECT_EQ(items[0].function().toStdString(), "Decoder::init");
    EXPECT_EQ(unsigned(items[0].level()), 16u);

    // A failed init with letter 0 must leave the earlier H.264 codec in place rather than clear
    // it, which the pointer comparison below checks.
    ASSERT_TRUE(decoder.init('h', 0));
    tarncodecs::CodecDecoder* codec = DecoderAccess::codec(decoder);
    EXPECT_FALSE(decoder.init(0, 0));
    EXPECT_EQ(DecoderAccess::codec(decoder), codec);  // the current codec is kept
}

TEST(Decoder, DecodeWithoutCodecLogsAndFails)
{
    tarn::test::LogCapture log;
    Decoder decoder;
    std::vector<VideoFrame> frames;
    unsigned char payload[4] = {1, 2, 3, 4};
    EXPECT_FALSE(decoder.decode(payload, 4, frames));
    EXPECT_TRUE(frames.empty());
    EXPECT_FALSE(decoder.flush(frames));
    const std::vector<tarn::tlog::LogItem> items = log.items();
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.back().message().toStdString(), "Decoder not intialized");
    EXPECT_EQ(items.back().function().toStdString(), "Decoder::decode");
}

TEST(Decoder, KindNoneInitialisesButNeverDecodes)
{
    Decoder decoder;
    ASSERT_TRUE(decoder.init('y', 0));
    std::vector<VideoFrame> frames;
    unsigned char payload[16] = {0, 0, 0, 1, 0x67};
    // With kind 'y' the result follows the output vector rather than any decoding: false while it
    // is empty, true once the test has pushed one frame, and its size stays 1, so nothing is
    // added.
    EXPECT_FALSE(decoder.decode(payload, sizeof payload, frames));
    EXPECT_TRUE(frames.empty());
    frames.push_back(VideoFrame());
    EXPECT_TRUE(decoder.decode(payload, sizeof payload, frames));  // appended to, not cleared
    EXPECT_EQ(frames.size(), 1u);
}

TEST(Decoder, SameKindKeepsTheCodecOtherKindReplacesIt)
{
    Decoder decoder;
    ASSERT_TRUE(decoder.init('h', 0));
    tarncodecs::CodecDecoder* first = DecoderAccess::codec(decoder);
    // 'h' and 'H' select the same kind, so a second init reuses the same codec object, while 'f'
    // replaces it with an H265 one.
    ASSERT_TRUE(decoder.init('H', 0));
    EXPECT_EQ(DecoderAccess::codec(decoder), first);
    ASSERT_TRUE(decoder.init('f', 0));
    EXPECT_NE(DecoderAccess::codec(decoder), nullptr);
    EXPECT_EQ(DecoderAccess::codec(decoder)->kind(), tarncodecs::H265);
}

TEST(Decoder, FormatLetters)
{
    const struct {
        unsigned char init;
        unsigned char expected;
    } formats[] = {{'H', 'h'}, {'h', 'h'}, {'F', 'f'}, {'M', 'M'}, {'m', 'm'}, {'j', 'j'}, {'x', 'x'}};
    for (const auto& f : formats) {
        Decoder decoder;
        ASSERT_TRUE(decoder.init(f.init, 0));
        EXPECT_EQ(decoder.getFormat(), f.expected) << f.init;
    }

    const struct {
        unsigned char init;
        unsigned char asked;
        int n;
        bool expected;
    } cases[] = {
        {'n', 'N', 0, false}, {'n', 'N', 1, true}, {'p', 'p', 1, true}, {'p', 'P', 2, false},
        {'h', 'H', 0, true},  {'h', 'f', 0, false}, {'h', 'R', 0, false}, {'y', 'y', 0, false},
    };
    // The match depends on the number as well as the letter: 'n' matches 'N' only with 1, and 'p'
    // matches 'p' with 1 but not 'P' with 2; kind 'y' and an uninitialised decoder match nothing.
    for (const auto& c : cases) {
        Decoder decoder;
        ASSERT_TRUE(decoder.init(c.init, 0));
        EXPECT_EQ(decoder.isFormat(c.asked, c.n), c.expected) << c.init << " " << c.asked << " " << c.n;
    }
    EXPECT_FALSE(Decoder().isFormat('h', 0));
}

TEST(Decoder, H265PayloadGetsAStartCodeAndCallerBytesStayUnchanged)
{
    std::vector<std::vector<uint8_t>> seen;
    Decoder decoder;
    // The real codec is swapped for one wrapping RecordingBackend, so the test controls what comes
    // back and sees every unit sent.
    DecoderAccess::setCodec(decoder,
                            std::make_unique<tarncodecs::CodecDecoder>(std::make_unique<RecordingBackend>(&seen), false));
    unsigned char payload[5] = {0x40, 0x01, 0x0c, 0x01, 0xff};
    const std::vector<uint8_t> original(payload, payload + 5);

    std::vector<VideoFrame> frames;
    ASSERT_TRUE(decoder.decode(payload, 5, frames));
    ASSERT_EQ(seen.size(), 1u);
    // Decoder builds a new buffer with the four-byte start code 0 0 0 1 in front: the 5 payload
    // bytes reach the back end as 9, and the next line checks the caller's array was not written.
    const std::vector<uint8_t> expected = {0, 0, 0, 1, 0x40, 0x01, 0x0c, 0x01, 0xff};
    EXPECT_EQ(seen[0], expected);
    EXPECT_EQ(std::vector<uint8_t>(payload, payload + 5), original);
    ASSERT_EQ(frames.size(), 1u);  // the invalid picture was dropped
    EXPECT_EQ(frames[0].pixelFormat(), VideoFrame::Format_YUV420P);
    EXPECT_GT(frames[0].decodingDurationNanoSecs(), 0);
    // RecordingBackend overrides no flush and holds no pictures, so flush reports that it gave
    // nothing.
    EXPECT_FALSE(decoder.flush(frames));  // this back end holds nothing
}

TEST(Decoder, HostileArgumentsGiveNoFrames)
{
    // Each letter names a real codec, yet a null pointer with a positive size, a negative size, a
    // zero size and 7 junk bytes must all return false and add no frames.
    for (unsigned char letter : {'h', 'f', 'j', 'x', 'm', 'M'}) {
        Decoder decoder(letter, 0);
        std::vector<VideoFrame> frames;
        unsigned char junk[7] = {0, 0, 1, 0xff, 0xfe, 0x00, 0x13};
        EXPECT_FALSE(decoder.decode(nullptr, 12, frames)) << letter;
        EXPECT_FALSE(decoder.decode(junk, -5, frames)) << letter;
        EXPECT_FALSE(decoder.decode(junk, 0, frames)) << letter;
        EXPECT_FALSE(decoder.decode(junk, sizeof junk, frames)) << letter;
        EXPECT_TRUE(frames.empty());
    }
}

TEST(Decoder, Decode2VideoFrameReportsThroughOk)
{
    Decoder decoder('h', 0);
    unsigned char junk[3] = {1, 2, 3};
    // The ok pointer may be null; when one is given, a failed decode sets it to false.
    EXPECT_TRUE(decoder.decode2videoframe(junk, 3, nullptr, false).empty());
    bool ok = true;
    EXPECT_TRUE(decoder.decode2videoframe(junk, 3, &ok, false).empty());
    EXPECT_FALSE(ok);
}

TEST(Decoder, SixArgumentDecodeInitialisesFirst)
{
    Decoder decoder;
    std::vector<VideoFrame> frames;
    unsigned char junk[3] = {1, 2, 3};
    // The six-argument form runs init with the letter first: 'R' fails, so the decoder stays
    // uninitialised; 'h' succeeds and stays set even though decoding the junk bytes returns false.
    EXPECT_FALSE(decoder.decode('R', junk, 3, frames, 0, false));
    EXPECT_FALSE(decoder.isInitialized());
    EXPECT_FALSE(decoder.decode('h', junk, 3, frames, 1, true));
    EXPECT_EQ(decoder.getFormat(), 'h');
}

TEST(Decoder, HardwareFlagReachesTheCodec)
{
    Decoder decoder;
    // The flag set before init reaches the codec that init creates, a later change reaches the
    // existing codec, and a copy shares the same codec pointer.
    decoder.useHardwareAcceleration(true);
    ASSERT_TRUE(decoder.init('h', 0));
    EXPECT_TRUE(DecoderAccess::codec(decoder)->useHardware());
    decoder.useHardwareAcceleration(false);
    EXPECT_FALSE(DecoderAccess::codec(decoder)->useHardware());
    Decoder copy(decoder);
    EXPECT_EQ(DecoderAccess::codec(copy), DecoderAccess::codec(decoder));
}

// Copies made and dropped on two threads while the original keeps its codec (run under ThreadSanitizer
// as well).
TEST(Decoder, CopiesMadeAndDestroyedOnTwoThreads)
{
    Decoder original('h', 0);
    tarncodecs::CodecDecoder* codec = DecoderAccess::codec(original);
    // Both threads spin on this flag so their 2000 rounds of copying and assigning start together
    // and overlap as much as possible.
    std::atomic<bool> go{false};
    auto work = [&] {
        while (!go.load())
            std::this_thread::yield();
        for (int i = 0; i < 2000; ++i) {
            Decoder copy(original);
            Decoder assigned;
            assigned = copy;
            if (DecoderAccess::codec(assigned) != codec)
                ADD_FAILURE();
        }
    };
    std::thread a(work), b(work);
    go = true;
    a.join();
    b.join();
    EXPECT_EQ(DecoderAccess::codec(original), codec);
}

}  // namespace
