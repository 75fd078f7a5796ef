// AVEncoderFormats: codec lists from the muxers' tag tables, conversions, compatibility and descriptions.

#include <gtest/gtest.h>

#include <algorithm>

extern "C" {
#include <libavformat/avformat.h>
}

#include <tarn/av_encoder_formats.h>

#include "encoding_test_support.h"

namespace tarn::test {
namespace {

bool contains(const std::list<AVCodecID>& ids, AVCodecID id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TEST(AVEncoderFormats, IdsAndNames)
{
    EXPECT_EQ(AVEncoderFormats::CodecID2cstring(AV_CODEC_ID_NONE), "NO CODEC");
    EXPECT_EQ(AVEncoderFormats::CodecID2cstring(AV_CODEC_ID_PROBE), "AUTO");
    EXPECT_EQ(AVEncoderFormats::CodecID2cstring(AV_CODEC_ID_MPEG4), "mpeg4");
    EXPECT_EQ(AVEncoderFormats::CodecID2cstring(AV_CODEC_ID_VP6), "UNKNOWN");  // decoder only
    EXPECT_EQ(AVEncoderFormats::cstring2CodecID("mjpeg"), AV_CODEC_ID_MJPEG);
    EXPECT_EQ(AVEncoderFormats::cstring2CodecID("no-such-encoder"), AV_CODEC_ID_NONE);
    EXPECT_EQ(AVEncoderFormats::cstring2CodecID(nullptr), AV_CODEC_ID_NONE);
    std::string name = "kept";
    EXPECT_FALSE(AVEncoderFormats::get_name_for_codec(AV_CODEC_ID_VP6, name));
    EXPECT_EQ(name, "kept");
    std::list<std::string> names{"first"};
    AVEncoderFormats::get_names_for_codecs(std::list<AVCodecID>{AV_CODEC_ID_MJPEG, AV_CODEC_ID_VP6, AV_CODEC_ID_MP2},
                                           names);
    EXPECT_EQ(names, (std::list<std::string>{"first", "mjpeg", "mp2"}));
    names.clear();
    AVEncoderFormats::get_names_for_codecs(std::list<int>{AV_CODEC_ID_PCM_S16LE, 999999}, names);
    EXPECT_EQ(names, (std::list<std::string>{"pcm_s16le"}));
}

TEST(AVEncoderFormats, NullMuxerLeavesOutputsAlone)
{
    int defaultVideo = 7, defaultAudio = 8;
    std::list<int> video{1}, audio, pcm;
    EXPECT_FALSE(AVEncoderFormats::get_codecs(nullptr, defaultVideo, defaultAudio, video, audio, pcm, -1));
    EXPECT_EQ(defaultVideo, 7);
    EXPECT_EQ(defaultAudio, 8);
    EXPECT_EQ(video, std::list<int>{1});
}

TEST(AVEncoderFormats, AviTagTablesDecideCompatibility)
{
    // FFmpeg's own RIFF table is the oracle: AVI lists these ids, or it does not.
    const AVCodecTag* const tables[] = {avformat_get_riff_video_tags(), nullptr};
    const struct {
        AVCodecID id;
        bool expected;
    } cases[] = {{AV_CODEC_ID_MPEG4, true}, {AV_CODEC_ID_MJPEG, true}, {AV_CODEC_ID_APNG, false},
                 {AV_CODEC_ID_VP6, false}};
    for (const auto& entry : cases) {
        ASSERT_EQ(av_codec_get_tag(tables, entry.id) != 0 && avcodec_find_encoder(entry.id) != nullptr,
                  entry.expected)
            << avcodec_get_name(entry.id);
        testing::internal::CaptureStdout();
        EXPECT_EQ(AVEncoderFormats::is_video_codec_compatible_with_format("avi", entry.id), entry.expected)
            << avcodec_get_name(entry.id);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "fsn= fn=test.avi\n");
    }
}

TEST(AVEncoderFormats, UnknownExtensionIsReported)
{
    LogCapture log;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(AVEncoderFormats::is_video_codec_compatible_with_format("qqq", AV_CODEC_ID_MPEG4));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.messages(tlog::LL_error),
              std::vector<std::string>{
                  "get_codecs: Could not deduce output format from file extension test.qqq and format name "});
}

TEST(AVEncoderFormats, SampleFormatFilter)
{
    // Matroska takes AAC (planar float only) and PCM; S16 leaves AAC out of the audio list.
    const struct {
        AVSampleFormat format;
        bool aacListed;
    } cases[] = {{AV_SAMPLE_FMT_NONE, true}, {AV_SAMPLE_FMT_S16, false}, {AV_SAMPLE_FMT_FLTP, true}};
    for (const auto& entry : cases) {
        AVCodecID defaultVideo = AV_CODEC_ID_NONE, defaultAudio = AV_CODEC_ID_NONE;
        std::list<AVCodecID> video, audio, pcm;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(AVEncoderFormats::get_codecs("x.mkv", nullptr, defaultVideo, defaultAudio, video, audio, pcm,
                                                 entry.format));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "fsn= fn=x.mkv\n");
        EXPECT_EQ(contains(audio, AV_CODEC_ID_AAC), entry.aacListed) << av_get_sample_fmt_name(entry.format);
        EXPECT_TRUE(contains(video, AV_CODEC_ID_H264));
        EXPECT_TRUE(contains(pcm, AV_CODEC_ID_PCM_S16LE)) << "PCM is not filtered by sample format";
        for (const AVCodecID id : video)
            EXPECT_LT(static_cast<int>(id), 0x10000);
        for (const AVCodecID id : pcm)
            EXPECT_TRUE(id >= 0x10000 && id <= 0x10FFF);
        for (const AVCodecID id : audio) {
            EXPECT_TRUE(id >= 0x15000 && id <= 0x16FFF);
            EXPECT_FALSE(avcodec_find_encoder(id)->capabilities & AV_CODEC_CAP_EXPERIMENTAL);
        }
        EXPECT_EQ(defaultVideo, AV_CODEC_ID_H264);
    }
    // The int variant appends to what the lists held and prints nothing.
    int defaultVideo = 0, defaultAudio = 0;
    std::list<int> video{-1}, audio, pcm;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(AVEncoderFormats::get_codecs("x.avi", nullptr, defaultVideo, defaultAudio, video, audio, pcm, -1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(video.front(), -1);
    EXPECT_GT(video.size(), 1u);
    EXPECT_EQ(defaultVideo, AV_CODEC_ID_MPEG4);
}

TEST(AVEncoderFormats, VerboseDescriptionOfIvf)
{
    // Built by hand from FFmpeg 5.1's IVF muxer: tags VP80, VP90, AV01; encoders libvpx, libvpx-vp9 and an AV1
    // encoder.
    const AVOutputFormat* ivf = av_guess_format("ivf", nullptr, nullptr);
    ASSERT_NE(ivf, nullptr);
    const std::string expected =
        "\n__________________________________________________________\n"
        "ivf|On2 IVF||ivf\n"
        "139(libvpx)\n|\n"
        "0(NO CODEC)|\n"
        "\nFourCC tags:\n"
        "[libvpx 0x8b,VP80(0x56,0x50,0x38,0x30)],[libvpx-vp9 0xa7,VP90(0x56,0x50,0x39,0x30)],"
        "[libaom-av1 0xe2,AV01(0x41,0x56,0x30,0x31)],|\n"
        "\nVideo codecs :\nAudio codecs :\n\n";
    EXPECT_EQ(AVEncoderFormats::describe_format(ivf, false, true), expected);
    EXPECT_EQ(AVEncoderFormats::describe_format(ivf, true, true), expected) << "every id has an encoder";
    EXPECT_EQ(AVEncoderFormats::describe_format(ivf, false, false),
              "ivf|On2 IVF||ivf\n139(libvpx)\n|\n0(NO CODEC)|\n\nVideo codecs :\nAudio codecs :\n\n");
}

TEST(AVEncoderFormats, TagCharactersAndMissingEncoders)
{
    // AIFF's table (FFmpeg 5.1) has tags with spaces ('raw ', 'GSM ') and ids without encoder (MACE, QDMC).
    const AVOutputFormat* aiff = av_guess_format("aiff", nullptr, nullptr);
    ASSERT_NE(aiff, nullptr);
    const std::string shown = AVEncoderFormats::describe_format(aiff, false, true);
    const std::string withMissing = AVEncoderFormats::describe_format(aiff, true, true);
    EXPECT_NE(shown.find("[pcm_u8 0x10005,raw?(0x72,0x61,0x77,0x20)],"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Missing"), std::string::npos);
    EXPECT_EQ(shown.find("0x15009"), std::string::npos) << "MACE 3 has no encoder";
    EXPECT_NE(withMissing.find("(Missing[mace3 0x15009,MAC3(0x4d,0x41,0x43,0x33)]),"), std::string::npos) << withMissing;
    EXPECT_NE(shown.find("\nPCM codecs   :\n\n"), std::string::npos);
}

TEST(AVEncoderFormats, DescriptionsGoToTheDebugLog)
{
    const AVOutputFormat* avi = av_guess_format("avi", nullptr, nullptr);
    {
        LogCapture log;
        AVEncoderFormats::display_codecs_for_format(avi, false, false);
        ASSERT_EQ(log.messages(tlog::LL_debug).size(), 1u);
        EXPECT_EQ(log.messages(tlog::LL_debug)[0], AVEncoderFormats::describe_format(avi, false, false));
        EXPECT_EQ(log.messages(tlog::LL_debug)[0],
                  "avi|AVI (Audio Video Interleaved)|video/x-msvideo|avi\n12(mpeg4)\n|\n86017(libmp3lame)|\n"
                  "\nVideo codecs :\nAudio codecs :\nPCM codecs   :\n\n");
    }
    {
        LogCapture log;
        tlog::LG_debug_enabled = false;
        AVEncoderFormats::display_codecs_for_format(avi, false, true);
        EXPECT_TRUE(log.items().empty());
    }
    {
        LogCapture log;
        EXPECT_TRUE(AVEncoderFormats::display_codecs_for_format("x.qqq", nullptr, false));
        EXPECT_EQ(log.messages(tlog::LL_error),
                  std::vector<std::string>{"Could not deduce output format from file extension: using MPEG."});
        ASSERT_EQ(log.messages(tlog::LL_debug).size(), 1u);
        EXPECT_EQ(log.messages(tlog::LL_debug)[0].rfind("mpeg|", 0), 0u);
    }
    {
        LogCapture log;
        AVEncoderFormats::list_all_formats(false);
        size_t muxers = 0;
        void* iterator = nullptr;
        while (av_muxer_iterate(&iterator))
            ++muxers;
        const std::vector<std::string> debug = log.messages(tlog::LL_debug);
        ASSERT_EQ(debug.size(), muxers + 1);
        EXPECT_EQ(debug[0], "Codecs:");
    }
}

}  // namespace
}  // namespace tarn::test
