#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "backends/reference_decode.h"
#include "codecs/backends/codec_decoder.h"
#include "codecs/backends/ffmpeg_decoder.h"
#include "codecs/backends/ffmpeg_ptr.h"
#include "common/ffmpeg_reference.h"
#include "common/test_support.h"
#include "sample-media/sample_media.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

using namespace tarncodecs;
using tarncodecs::_private::DecodedFrames;
using tarncodecs::_private::FFmpegDecoder;

const std::string kSwitchMessage =
    "tarncodecs::_private::FFmpegDecoder::decode Too many errors caused by hardware decoder. Switching codec.\n";

tarnsamples::MediaPackets loadSample(const tarnsamples::SampleMedia& sample)
{
    return tarnsamples::readPackets(tarn::test::dataPath(sample.file));
}

std::unique_ptr<EncodedFrame> unitOf(const std::vector<uint8_t>& bytes, CodecKind kind)
{
    return std::make_unique<EncodedFrame>(Buffer::copyOf(bytes.data(), static_cast<uint32_t>(bytes.size())), kind);
}

void append(DecodedFrames& all, DecodedFrames more)
{
    for (auto& frame : more)
        all.push_back(std::move(frame));
}

// FFmpeg's own warnings about damaged input would only clutter the output (and the captured stderr).
class QuietFFmpeg : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_level = av_log_get_level();
        av_log_set_level(AV_LOG_QUIET);
    }
    void TearDown() override { av_log_set_level(m_level); }

private:
    int m_level = 0;
};

using FFmpegDecoderTest = QuietFFmpeg;

TEST_F(FFmpegDecoderTest, EverySampleDecodesLikePlainLibavcodec)
{
    for (const auto& sample : tarnsamples::sampleMedia()) {
        SCOPED_TRACE(sample.file);
        const auto media = loadSample(sample);
        ASSERT_FALSE(media.packets.empty());
        ASSERT_EQ(media.kind, sample.kind);
        const auto reference = tarn::test::referenceDecode(media);
        ASSERT_EQ(reference.size(), static_cast<size_t>(sample.frames));

        auto decoder = createCodecDecoder(sample.kind, false);
        DecodedFrames frames;
        size_t beforeDrain = 0;
        for (const auto& packet : media.packets)
            append(frames, decoder->decode(unitOf(packet, sample.kind)));
        beforeDrain = frames.size();
        append(frames, decoder->flush());

        ASSERT_EQ(frames.size(), static_cast<size_t>(sample.frames)) << "before draining: " << beforeDrain;
        for (size_t i = 0; i < frames.size(); ++i) {
            const DecodedFrame& frame = *frames[i];
            EXPECT_TRUE(frame.isValid());
            EXPECT_EQ(frame.pixelFormat(), PixelYUV420P);
            EXPECT_EQ(frame.width(), sample.width);
            EXPECT_EQ(frame.height(), sample.height);
            EXPECT_EQ(frame.plane(1).stride, (sample.width + 1) / 2);
            const auto hashes = tarn::test::hashesOf(frame);
            EXPECT_EQ(hashes.md5, reference[i].md5) << "picture " << i;
        }
    }
}

TEST_F(FFmpegDecoderTest, ReorderedPicturesComeOutOnlyWhenDrainedAndDecodingGoesOnAfterwards)
{
    const auto* sample = tarnsamples::findSample(H264);
    ASSERT_NE(sample, nullptr);
    const auto media = loadSample(*sample);
    FFmpegDecoder decoder(H264, false);
    ASSERT_TRUE(decoder.init());
    for (int round = 0; round < 2; ++round) {
        size_t decoded = 0;
        for (const auto& packet : media.packets)
            decoded += decoder.decode(unitOf(packet, H264)).size();
        const size_t drained = decoder.flush().size();
        EXPECT_LT(decoded, static_cast<size_t>(sample->frames)) << "round " << round;
        EXPECT_GT(drained, 0u) << "round " << round;
        EXPECT_EQ(decoded + drained, static_cast<size_t>(sample->frames)) << "round " << round;
    }
    EXPECT_TRUE(decoder.flush().empty());
}

// Damaged units of every kind: nothing comes out, nothing crashes, and every call without a frame is
// one more failure on the counter.
TEST_F(FFmpegDecoderTest, DamagedUnitsGiveNoFramesAndCountAsFailures)
{
    std::mt19937 random(12345);
    std::vector<uint8_t> garbage(3000);
    for (auto& byte : garbage)
        byte = static_cast<uint8_t>(random());
    for (CodecKind kind : {H264, H265, MPEG2, MPEG4, MJPEG, MXPEG}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const auto media = loadSample(*tarnsamples::findSample(kind));
        ASSERT_FALSE(media.packets.empty());
        const std::vector<uint8_t> headOnly(media.packets[0].begin(), media.packets[0].begin() + 12);

        FFmpegDecoder decoder(kind, false);
        ASSERT_TRUE(decoder.init());
        uint64_t calls = 0;
        for (const auto& payload : {garbage, headOnly, std::vector<uint8_t>()}) {
            EXPECT_TRUE(decoder.decode(unitOf(payload, kind)).empty()) << "payload of " << payload.size();
            EXPECT_EQ(decoder.errorCount(), ++calls);
        }
        auto empty = std::make_unique<EncodedFrame>();
        EXPECT_TRUE(decoder.decode(std::move(empty)).empty());
        EXPECT_EQ(decoder.errorCount(), ++calls);
        EXPECT_TRUE(decoder.decode(nullptr).empty());
        EXPECT_EQ(decoder.errorCount(), ++calls);

        // Every packet cut in half: whatever comes out is a valid picture, and exactly the calls that
        // gave nothing are counted.
        uint64_t emptyCalls = 0;
        for (const auto& packet : media.packets) {
            const std::vector<uint8_t> half(packet.begin(), packet.begin() + static_cast<ptrdiff_t>(packet.size() / 2));
            const auto frames = decoder.decode(unitOf(half, kind));
            emptyCalls += frames.empty() ? 1 : 0;
            for (const auto& frame : frames) {
                EXPECT_TRUE(frame->isValid());
                EXPECT_EQ(frame->pixelFormat(), PixelYUV420P);
            }
        }
        EXPECT_EQ(decoder.errorCount(), calls + emptyCalls);
        decoder.flush();
    }
}

TEST_F(FFmpegDecoderTest, BackEndOfKindWithoutCodecNeverOpens)
{
    for (CodecKind kind : {NONE, WAVELET_PAL, WAVELET_NTSC}) {
        FFmpegDecoder decoder(kind, true);
        EXPECT_FALSE(decoder.init());
        EXPECT_FALSE(decoder.isInitialized());
        EXPECT_TRUE(decoder.decode(unitOf({0, 0, 1, 0x65}, kind)).empty());
        EXPECT_TRUE(decoder.flush().empty());
        EXPECT_EQ(decoder.errorCount(), 0u);
    }
    FFmpegDecoder notOpened(H264, false);
    EXPECT_TRUE(notOpened.decode(unitOf({0, 0, 1, 0x65}, H264)).empty());
}

// Whether FFmpeg's CUDA decoder of this name opens on this machine (it needs the GPU and its driver).
bool cudaDecoderOpens(const char* name)
{
    const AVCodec* codec = avcodec_find_decoder_by_name(name);
    ffmpeg::CodecContextPtr context(codec ? avcodec_alloc_context3(codec) : nullptr);
    return context && avcodec_open2(context.get(), codec, nullptr) == 0;
}

// On a machine with the GPU the CUDA decoder decodes and the software decoder stands by; without it only
// the software decoder opens. Either way every picture comes out and nothing is printed.
TEST_F(FFmpegDecoderTest, HardwareFlagDecodesOnWhateverOpensHere)
{
    const auto* sample = tarnsamples::findSample(H264);
    const auto media = loadSample(*sample);
    FFmpegDecoder decoder(H264, true);
    ASSERT_TRUE(decoder.init());
    EXPECT_EQ(decoder.hasFallback(), cudaDecoderOpens("h264_cuvid"));
    testing::internal::CaptureStderr();
    DecodedFrames frames;
    for (const auto& packet : media.packets)
        append(frames, decoder.decode(unitOf(packet, H264)));
    append(frames, decoder.flush());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(frames.size(), static_cast<size_t>(sample->frames));
}

// A hardware candidate that opens but cannot decode the stream (the MJPEG decoder fed H.264): the 21st
// failed call switches to the software context and says so once; the 22nd failure says so again.
TEST_F(FFmpegDecoderTest, FailingHardwareCandidateFallsBackToSoftwareAfterTwentyFailures)
{
    const auto media = tarnsamples::readPackets(tarn::test::dataPath("h264_baseline_62x34.h264"));
    ASSERT_EQ(media.packets.size(), 10u);
    FFmpegDecoder decoder(H264, true, "mjpeg");
    ASSERT_TRUE(decoder.init());
    ASSERT_TRUE(decoder.hasFallback());
    ASSERT_FALSE(decoder.usingFallback());

    for (int call = 1; call <= 21; ++call) {
        testing::internal::CaptureStderr();
        const auto frames = decoder.decode(unitOf(media.packets[static_cast<size_t>(call - 1) % 10], H264));
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(frames.empty()) << "call " << call;
        EXPECT_EQ(printed, call == 21 ? kSwitchMessage : std::string()) << "call " << call;
    }
    EXPECT_EQ(decoder.errorCount(), 21u);
    EXPECT_TRUE(decoder.usingFallback());

    testing::internal::CaptureStderr();
    for (size_t i = 0; i < media.packets.size(); ++i)
        EXPECT_EQ(decoder.decode(unitOf(media.packets[i], H264)).size(), 1u) << "packet " << i;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(decoder.errorCount(), 21u);

    testing::internal::CaptureStderr();
    EXPECT_TRUE(decoder.decode(unitOf({1, 2, 3, 4, 5}, H264)).empty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kSwitchMessage);
    EXPECT_EQ(decoder.errorCount(), 22u);
    EXPECT_TRUE(decoder.usingFallback());

    // Opening again rebuilds both contexts and starts counting afresh.
    ASSERT_TRUE(decoder.init());
    EXPECT_EQ(decoder.errorCount(), 0u);
    EXPECT_FALSE(decoder.usingFallback());
}

TEST_F(FFmpegDecoderTest, WithoutHardwareFlagTheCandidateIsNeverOpened)
{
    FFmpegDecoder decoder(H264, false, "mjpeg");
    ASSERT_TRUE(decoder.init());
    EXPECT_FALSE(decoder.hasFallback());
    testing::internal::CaptureStderr();
    for (int call = 0; call < 25; ++call)
        decoder.decode(unitOf({9, 9, 9}, H264));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(decoder.errorCount(), 25u);
}

// The MxPEG delta frames update only the macroblocks flagged in their bitmask (each painted flat);
// every other macroblock must be the previous picture's.
TEST_F(FFmpegDecoderTest, MxpegDeltaFramesReplaceOnlyFlaggedMacroblocks)
{
    const uint8_t masks[] = {0xA5, 0x5A, 0xF0, 0x0F, 0xFF, 0x81, 0x3C};  // as written by make_mxpeg.py
    const auto media = tarnsamples::readPackets(tarn::test::dataPath("mxpeg_61x31.mxg"));
    ASSERT_EQ(media.packets.size(), 8u);
    auto decoder = createCodecDecoder(MXPEG, false);
    DecodedFrames frames;
    for (const auto& packet : media.packets)
        append(frames, decoder->decode(unitOf(packet, MXPEG)));
    ASSERT_EQ(frames.size(), 8u);

    const int width = 61;
    const int height = 31;
    for (size_t f = 1; f < frames.size(); ++f) {
        const Plane& now = frames[f]->plane(0);
        const Plane& before = frames[f - 1]->plane(0);
        for (int mb = 0; mb < 8; ++mb) {
            const bool flagged = (masks[f - 1] >> (7 - mb)) & 1;
            const int x0 = (mb % 4) * 16;
            const int y0 = (mb / 4) * 16;
            const uint8_t flat = now.data->data()[y0 * static_cast<int>(now.stride) + x0];
            bool allFlat = true;
            bool allKept = true;
            for (int y = y0; y < std::min(y0 + 16, height); ++y) {
                for (int x = x0; x < std::min(x0 + 16, width); ++x) {
                    const uint8_t value = now.data->data()[y * static_cast<int>(now.stride) + x];
                    allFlat = allFlat && value == flat;
                    allKept = allKept && value == before.data->data()[y * static_cast<int>(before.stride) + x];
                }
            }
            if (flagged)
                EXPECT_TRUE(allFlat) << "frame " << f << " macroblock " << mb;
            else
                EXPECT_TRUE(allKept) << "frame " << f << " macroblock " << mb;
        }
    }
}

}  // namespace

namespace reordering {

DecodedFrames decodeTagged(CodecDecoder& decoder, const tarnsamples::MediaPackets& media, size_t* fromPackets = nullptr)
{
    DecodedFrames frames;
    for (size_t i = 0; i < media.packets.size(); ++i) {
        auto unit = unitOf(media.packets[i], media.kind);
        unit->tag = 100 + i;
        append(frames, decoder.decode(std::move(unit)));
    }
    if (fromPackets)
        *fromPackets = frames.size();
    append(frames, decoder.flush());
    return frames;
}

// H.264 streams that reorder without declaring how deeply (no bitstream restriction in the VUI): every
// picture comes out, in FFmpeg's order and bit-exact, on the first pass. Without holding back from the
// start, libavcodec outputs the P pictures of the conformance stream before it meets the first B picture
// and then drops the B pictures that belong before them.
TEST_F(FFmpegDecoderTest, UndeclaredReorderingLosesNoPicture)
{
    for (const char* file : {"h264_frext_mmco4_7au.264", "h264_pyramid_nobsrestriction_9f.mp4"}) {
        SCOPED_TRACE(file);
        const std::string path = tarn::test::dataPath(file);
        const auto media = tarnsamples::readPackets(path);
        ASSERT_FALSE(media.packets.empty());
        const std::vector<std::string> reference = tarn::test::ffmpegFrameMd5(path);
        ASSERT_FALSE(reference.empty());
        auto decoder = createCodecDecoder(H264, false);
        const DecodedFrames frames = decodeTagged(*decoder, media);
        ASSERT_EQ(frames.size(), reference.size());
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(tarn::test::framemd5Of(*frames[i]), reference[i]) << "picture " << i;
    }
}

// A stream that does not reorder keeps one picture out per picture in: its first payload gives its first
// picture, and so on.
TEST_F(FFmpegDecoderTest, StreamWithoutReorderingGivesEachPictureFromItsOwnPayload)
{
    const auto media = tarnsamples::readPackets(tarn::test::dataPath("h264_baseline_62x34.h264"));
    ASSERT_EQ(media.packets.size(), 10u);
    auto decoder = createCodecDecoder(H264, false);
    for (size_t i = 0; i < media.packets.size(); ++i) {
        auto unit = unitOf(media.packets[i], H264);
        unit->tag = 7 + i;
        const DecodedFrames frames = decoder->decode(std::move(unit));
        ASSERT_EQ(frames.size(), 1u) << "payload " << i;
        EXPECT_EQ(frames[0]->tag(), 7 + i);
        EXPECT_FALSE(decoder->backend().heldBackLastPicture());
    }
    EXPECT_TRUE(decoder->flush().empty());
}

// Each picture carries the tag of the unit it was coded in, however late it comes out: the order of the
// tags is the decoding order FFmpeg reports for the pictures it outputs.
TEST_F(FFmpegDecoderTest, PicturesCarryTheTagOfTheirUnit)
{
    for (const char* file : {"h264_bframes_62x34.h264", "h264_pyramid_nobsrestriction_9f.mp4"}) {
        SCOPED_TRACE(file);
        const std::string path = tarn::test::dataPath(file);
        const auto media = tarnsamples::readPackets(path);
        const std::vector<int> codedOrder = tarn::test::ffprobeCodedOrder(path);
        ASSERT_EQ(codedOrder.size(), media.packets.size());
        auto decoder = createCodecDecoder(H264, false);
        size_t fromPackets = 0;
        const DecodedFrames frames = decodeTagged(*decoder, media, &fromPackets);
        ASSERT_EQ(frames.size(), codedOrder.size());
        EXPECT_LT(fromPackets, frames.size());  // some came out only when drained
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(frames[i]->tag(), 100u + uint64_t(codedOrder[i])) << "picture " << i;
    }
}

// A High-profile stream with picture order count type 0 and no VUI may reorder and does not say how
// deeply, but does not: its first group of pictures is held back (so nothing could have been lost), the
// next IDR picture hands that group out in order, and from then on each payload gives its own picture.
TEST_F(FFmpegDecoderTest, StreamThatCouldReorderButDoesNotIsHeldBackOnlyUntilItsSecondIdr)
{
    const std::string path = tarn::test::dataPath("h264_high_undeclared_noreorder_64x64.264");
    const auto media = tarnsamples::readPackets(path);
    ASSERT_EQ(media.packets.size(), 20u);
    const std::vector<std::string> reference = tarn::test::ffmpegFrameMd5(path);
    ASSERT_EQ(reference.size(), 20u);
    auto decoder = createCodecDecoder(H264, false);
    DecodedFrames frames;
    for (size_t i = 0; i < media.packets.size(); ++i) {
        SCOPED_TRACE(i);
        auto unit = unitOf(media.packets[i], H264);
        unit->tag = 100 + i;
        DecodedFrames out = decoder->decode(std::move(unit));
        if (i < 10) {
            EXPECT_TRUE(out.empty());
        } else if (i == 10) {
            EXPECT_EQ(out.size(), 11u);  // the first group, then the IDR picture itself
        } else {
            ASSERT_EQ(out.size(), 1u);
            EXPECT_EQ(out[0]->tag(), 100 + i);
            EXPECT_FALSE(decoder->backend().heldBackLastPicture());
        }
        append(frames, std::move(out));
    }
    EXPECT_TRUE(decoder->flush().empty());
    ASSERT_EQ(frames.size(), reference.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i]->tag(), 100 + i);
        EXPECT_EQ(tarn::test::framemd5Of(*frames[i]), reference[i]) << "picture " << i;
    }
}

}  // namespace reordering
