/*
 * Tests how CodecDecoder drives its back end and how the factory builds one. RecordingBackEnd
 * counts init and decode calls, so the tests can see that opening is deferred to first use and
 * retried while it fails. The output format tests show that only formats the back end lists are
 * accepted.
 */
#include <gtest/gtest.h>

#include "codecs/backends/codec_decoder.h"
#include "codecs/backends/ffmpeg_decoder.h"

namespace {

using namespace tarncodecs;
using tarncodecs::_private::AbstractDecoder;
using tarncodecs::_private::DecodedFrames;
using tarncodecs::_private::FFmpegDecoder;

// A back end with a configurable format list that records how it is used.
class RecordingBackEnd : public AbstractDecoder {
public:
    RecordingBackEnd(std::vector<DecodedPixelFormat> formats, bool opens)
        : AbstractDecoder(MJPEG), m_formats(std::move(formats)), m_opens(opens)
    {
    }
    std::vector<DecodedPixelFormat> supportedOutputFormats() const override { return m_formats; }
    DecodedFrames decode(std::unique_ptr<EncodedFrame>) override
    {
        ++decodeCalls;
        return {};
    }
    // Each call reports and remembers opens, so a back end built with false stays closed however
    // often it is asked.
    bool init() override
    {
        ++initCalls;
        m_open = m_opens;
        return m_open;
    }
    bool isInitialized() const override { return m_open; }

    int initCalls = 0;
    int decodeCalls = 0;

private:
    std::vector<DecodedPixelFormat> m_formats;
    bool m_opens;
    bool m_open = false;
};

TEST(OutputFormatTest, FirstQueryPicksFirstSupportedAndOnlySupportedFormatsAreAccepted)
{
    RecordingBackEnd backEnd({PixelYUV422P, PixelYUV420P}, true);
    backEnd.setOutputFormat(PixelRGB24);
    // Before any accepted choice the format is the first one listed, so the unsupported RGB24
    // request leaves YUV422P.
    EXPECT_EQ(backEnd.outputFormat(), PixelYUV422P);
    backEnd.setOutputFormat(PixelYUV420P);
    EXPECT_EQ(backEnd.outputFormat(), PixelYUV420P);
    backEnd.setOutputFormat(PixelBGR24);
    // BGR24 is not in the list, so the earlier YUV420P stays.
    EXPECT_EQ(backEnd.outputFormat(), PixelYUV420P);

    RecordingBackEnd nothing({}, true);
    // An empty list leaves no format at all.
    EXPECT_EQ(nothing.outputFormat(), PixelNone);

    FFmpegDecoder ffmpeg(H264, false);
    ffmpeg.setOutputFormat(PixelYUV422P);
    // The FFmpeg back end lists only YUV420P, so a YUV422P request is ignored.
    EXPECT_EQ(ffmpeg.outputFormat(), PixelYUV420P);
    EXPECT_EQ(ffmpeg.supportedOutputFormats(), std::vector<DecodedPixelFormat>{PixelYUV420P});
}

TEST(CodecDecoderTest, OpensOnFirstUseAndKeepsAskingAClosedBackEnd)
{
    auto owned = std::make_unique<RecordingBackEnd>(std::vector<DecodedPixelFormat>{PixelYUV420P}, false);
    RecordingBackEnd* backEnd = owned.get();
    CodecDecoder decoder(std::move(owned), false);
    EXPECT_EQ(decoder.kind(), MJPEG);
    // Construction alone does not open the back end.
    EXPECT_EQ(backEnd->initCalls, 0);
    decoder.decode(std::make_unique<EncodedFrame>());
    decoder.decode(std::make_unique<EncodedFrame>());
    EXPECT_EQ(backEnd->initCalls, 2);  // init failed, so every use tries again
    EXPECT_EQ(backEnd->decodeCalls, 2);
    EXPECT_EQ(decoder.supportedOutputFormats(), std::vector<DecodedPixelFormat>{PixelYUV420P});
    // Asking for the formats also opens the back end, so the still-closed back end is tried a
    // third time.
    EXPECT_EQ(backEnd->initCalls, 3);
    EXPECT_TRUE(decoder.flush().empty());
}

TEST(CodecDecoderTest, FactoryBuildsClosedFFmpegBackEndsWithTheHardwareFlag)
{
    for (CodecKind kind : {NONE, H264, H265, MPEG2, MPEG4, MJPEG, MXPEG}) {
        for (bool hardware : {false, true}) {
            auto decoder = createCodecDecoder(kind, hardware);
            ASSERT_NE(decoder, nullptr);
            EXPECT_EQ(decoder->kind(), kind);
            EXPECT_EQ(decoder->useHardware(), hardware);
            EXPECT_NE(dynamic_cast<FFmpegDecoder*>(&decoder->backend()), nullptr);
            // Built with either flag, every back end starts closed until its first use.
            EXPECT_FALSE(decoder->backend().isInitialized());
        }
    }
    auto decoder = createCodecDecoder(H264, false);
    decoder->setUseHardware(true);
    EXPECT_TRUE(decoder->useHardware());
    decoder->supportedOutputFormats();
    EXPECT_TRUE(decoder->backend().isInitialized());
    // The existing back end keeps the flag it was built with: no hardware candidate was opened.
    EXPECT_FALSE(dynamic_cast<FFmpegDecoder&>(decoder->backend()).hasFallback());
}

TEST(CodecDecoderTest, KindNoneDecodesNothing)
{
    // 'y' maps to NONE, for which the FFmpeg back end never opens, so decoding yields nothing.
    auto decoder = createCodecDecoder(codecKindOfLetter('y'), false);
    const uint8_t bytes[] = {0xFF, 0xD8, 0xFF, 0xD9};
    EXPECT_TRUE(decoder->decode(std::make_unique<EncodedFrame>(Buffer::copyOf(bytes, 4), NONE)).empty());
    EXPECT_FALSE(decoder->backend().isInitialized());
}

}  // namespace
