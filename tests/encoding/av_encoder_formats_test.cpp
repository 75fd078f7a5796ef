// AVEncoderFormats: codec lists from the muxers' tag tables, conversions, compatibility and descriptions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

extern "C" {
#include <libavformat/avformat.h>
}

#include <tarn/av_encoder_formats.h>
#include <tarn/encoder.h>

#include "common/test_support.h"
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
    // Unknown names and nullptr both map to AV_CODEC_ID_NONE rather than failing.
    EXPECT_EQ(AVEncoderFormats::cstring2CodecID("no-such-encoder"), AV_CODEC_ID_NONE);
    EXPECT_EQ(AVEncoderFormats::cstring2CodecID(nullptr), AV_CODEC_ID_NONE);
    // On failure get_name_for_codec leaves the output string as it was.
    std::string name = "kept";
    EXPECT_FALSE(AVEncoderFormats::get_name_for_codec(AV_CODEC_ID_VP6, name));
    EXPECT_EQ(name, "kept");
    std::list<std::string> names{"first"};
    // Names are appended after what the list held, and ids without an encoder, such as VP6 here,
    // are dropped.
    AVEncoderFormats::get_names_for_codecs(std::list<AVCodecID>{AV_CODEC_ID_MJPEG, AV_CODEC_ID_VP6, AV_CODEC_ID_MP2},
                                           names);
    EXPECT_EQ(names, (std::list<std::string>{"first", "mjpeg", "mp2"}));
    names.clear();
    // The int overload drops 999999 as well, an id with no codec.
    AVEncoderFormats::get_names_for_codecs(std::list<int>{AV_CODEC_ID_PCM_S16LE, 999999}, names);
    EXPECT_EQ(names, (std::list<std::string>{"pcm_s16le"}));
}

TEST(AVEncoderFormats, NullMuxerLeavesOutputsAlone)
{
    int defaultVideo = 7, defaultAudio = 8;
    std::list<int> video{1}, audio, pcm;
    // A null muxer returns false and touches none of the outputs, not even the preset defaults.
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
        // The assertion checks the expectation against this FFmpeg build: listed in the RIFF table
        // and encodable here.
        ASSERT_EQ(av_codec_get_tag(tables, entry.id) != 0 && avcodec_find_encoder(entry.id) != nullptr,
                  entry.expected)
            << avcodec_get_name(entry.id);
        testing::internal::CaptureStdout();
        EXPECT_EQ(AVEncoderFormats::is_video_codec_compatible_with_format("avi", entry.id), entry.expected)
            << avcodec_get_name(entry.id);
        // Each check prints one line with the file name test.avi it builds from the extension.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "fsn= fn=test.avi\n");
    }
}

TEST(AVEncoderFormats, UnknownExtensionIsReported)
{
    LogCapture log;
    // stdout is captured only to keep the probe line out of the test output.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(AVEncoderFormats::is_video_codec_compatible_with_format("qqq", AV_CODEC_ID_MPEG4));
    testing::internal::GetCapturedStdout();
    // The unknown extension fails and logs one error naming the built file name test.qqq.
    EXPECT_EQ(log.messages(tlog::LL_error),
              std::vector<std::string>{
                  "get_codecs: Could not deduce output format from file extension test.qqq and format name "});
}

TEST(AVEncoderFormats, SampleFormatFilter)
{
    // Matroska takes AAC (planar float only) and PCM; S16 leaves AAC out of the audio list.
    const struct {
        AVSampleFormat format;
        // AV_SAMPLE_FMT_NONE turns the sample-format filter off, so AAC is listed.
        bool aacListed;
    } cases[] = {{AV_SAMPLE_FMT_NONE, true}, {AV_SAMPLE_FMT_S16, false}, {AV_SAMPLE_FMT_FLTP, true}};
    for (const auto& entry : cases) {
        // Fresh lists each round, so the checks see only this call's output.
        AVCodecID defaultVideo = AV_CODEC_ID_NONE, defaultAudio = AV_CODEC_ID_NONE;
        std::list<AVCodecID> video, audio, pcm;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(AVEncoderFormats::get_codecs("x.mkv", nullptr, defaultVideo, defaultAudio, video, audio, pcm,
                                                 entry.format));
        // The overload with FFmpeg-typed lists prints the probe line for x.mkv, unlike the int
        // overload below.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "fsn= fn=x.mkv\n");
        EXPECT_EQ(contains(audio, AV_CODEC_ID_AAC), entry.aacListed) << av_get_sample_fmt_name(entry.format);
        EXPECT_TRUE(contains(video, AV_CODEC_ID_H264));
        EXPECT_TRUE(contains(pcm, AV_CODEC_ID_PCM_S16LE)) << "PCM is not filtered by sample format";
        // The three lists are split by id range so they never overlap, and no experimental encoder
        // is listed as audio.
        for (const AVCodecID id : video)
            EXPECT_LT(static_cast<int>(id), 0x10000);
        for (const AVCodecID id : pcm)
            EXPECT_TRUE(id >= 0x10000 && id <= 0x10FFF);
        for (const AVCodecID id : audio) {
            EXPECT_TRUE(id >= 0x15000 && id <= 0x16FFF);
            EXPECT_FALSE(avcodec_find_encoder(id)->capabilities & AV_CODEC_CAP_EXPERIMENTAL);
        }
        // For Matroska the default video codec comes back as H.264.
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
    // AVI's default video codec is MPEG-4, id 12 in the description test below.
    EXPECT_EQ(defaultVideo, AV_CODEC_ID_MPEG4);
}

// "[name 0xID,TAGS(0x..,0x..,0x..,0x..)]," as the verbose description shows a tag, built here from FFmpeg's
// own answers for this build.
std::string tagEntryFor(AVCodecID id, const char* tag)
{
    const AVCodec* encoder = avcodec_find_encoder(id);
    char hexId[16];
    // The id in lowercase hex without leading zeros, then each tag character as a hex number.
    std::snprintf(hexId, sizeof hexId, "%x", static_cast<unsigned>(id));
    char bytes[64];
    std::snprintf(bytes, sizeof bytes, "0x%x,0x%x,0x%x,0x%x", tag[0], tag[1], tag[2], tag[3]);
    // The encoder's name when this build has one, otherwise FFmpeg's codec name.
    return std::string("[") + (encoder ? encoder->name : avcodec_get_name(id)) + " 0x" + hexId + "," + tag + "(" +
           bytes + ")],";
}

TEST(AVEncoderFormats, VerboseDescriptionOfIvf)
{
    // IVF's one table holds VP8, VP9 and AV1; each shows with the encoder this build has for it, in codec
    // id order, and only when there is one (unless missing ones are asked for).
    const AVOutputFormat* ivf = av_guess_format("ivf", nullptr, nullptr);
    ASSERT_NE(ivf, nullptr);
    const struct {
        AVCodecID id;
        const char* tag;
    } tags[] = {{AV_CODEC_ID_VP8, "VP80"}, {AV_CODEC_ID_VP9, "VP90"}, {AV_CODEC_ID_AV1, "AV01"}};
    std::string shown, all;
    for (const auto& entry : tags) {
        // shown keeps only encodable entries; all keeps every entry, wrapping encoder-less ones in
        // (Missing...).
        if (avcodec_find_encoder(entry.id))
            shown += tagEntryFor(entry.id, entry.tag);
        all += avcodec_find_encoder(entry.id) ? tagEntryFor(entry.id, entry.tag)
                                              : "(Missing" + tagEntryFor(entry.id, entry.tag) + ")";
    }
    // The defaults section: default video id and name, a separator line, and audio id 0 shown as
    // NO CODEC.
    const std::string defaults = std::to_string(ivf->video_codec) + "(" +
                                 AVEncoderFormats::CodecID2cstring(ivf->video_codec) + ")\n|\n0(NO CODEC)|\n";
    // The head line is name|long name|MIME type|extensions, IVF having no MIME type.
    const std::string head = "ivf|On2 IVF||ivf\n" + defaults;
    // IVF shows empty video and audio lists and no PCM line.
    const std::string tail = "\nVideo codecs :\nAudio codecs :\n\n";
    const std::string rule = "\n__________________________________________________________\n";
    // The flags are (show missing, verbose): verbose adds the rule line and the FourCC tag list
    // closed by "|"; showing missing wraps each tag without encoder in (Missing...).
    EXPECT_EQ(AVEncoderFormats::describe_format(ivf, false, true), rule + head + "\nFourCC tags:\n" + shown + "|\n" + tail);
    EXPECT_EQ(AVEncoderFormats::describe_format(ivf, true, true), rule + head + "\nFourCC tags:\n" + all + "|\n" + tail);
    EXPECT_EQ(AVEncoderFormats::describe_format(ivf, false, false), head + tail);
}

TEST(AVEncoderFormats, TagCharactersAndMissingEncoders)
{
    // AIFF's table (FFmpeg 5.1) has tags with spaces ('raw ', 'GSM ') and ids without encoder (MACE, QDMC).
    const AVOutputFormat* aiff = av_guess_format("aiff", nullptr, nullptr);
    ASSERT_NE(aiff, nullptr);
    const std::string shown = AVEncoderFormats::describe_format(aiff, false, true);
    const std::string withMissing = AVEncoderFormats::describe_format(aiff, true, true);
    // The space in 'raw ' is printed as '?' in the tag text while its byte still shows as 0x20.
    EXPECT_NE(shown.find("[pcm_u8 0x10005,raw?(0x72,0x61,0x77,0x20)],"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Missing"), std::string::npos);
    EXPECT_EQ(shown.find("0x15009"), std::string::npos) << "MACE 3 has no encoder";
    // With the missing flag, MACE 3 shows wrapped in (Missing...) with its tag bytes.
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
        // display_codecs_for_format logs exactly the describe_format text as one debug message.
        EXPECT_EQ(log.messages(tlog::LL_debug)[0], AVEncoderFormats::describe_format(avi, false, false));
        // AVI's defaults are MPEG-4 (12) for video and MP3 (86017) for audio; the MP3 name comes
        // from CodecID2cstring since it depends on the encoder this build has.
        EXPECT_EQ(log.messages(tlog::LL_debug)[0],
                  "avi|AVI (Audio Video Interleaved)|video/x-msvideo|avi\n12(mpeg4)\n|\n86017(" +
                      AVEncoderFormats::CodecID2cstring(AV_CODEC_ID_MP3) +
                      ")|\n"
                      "\nVideo codecs :\nAudio codecs :\nPCM codecs   :\n\n");
    }
    {
        LogCapture log;
        // With debug logging switched off nothing is logged, even in verbose mode.
        tlog::LG_debug_enabled = false;
        AVEncoderFormats::display_codecs_for_format(avi, false, true);
        EXPECT_TRUE(log.items().empty());
    }
    {
        LogCapture log;
        // An unknown extension is not a failure here: it logs an error, falls back to the MPEG
        // muxer and describes that.
        EXPECT_TRUE(AVEncoderFormats::display_codecs_for_format("x.qqq", nullptr, false));
        EXPECT_EQ(log.messages(tlog::LL_error),
                  std::vector<std::string>{"Could not deduce output format from file extension: using MPEG."});
        ASSERT_EQ(log.messages(tlog::LL_debug).size(), 1u);
        // The debug description starts with the mpeg muxer's name.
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
        // One debug line per muxer FFmpeg iterates, after a "Codecs:" header.
        ASSERT_EQ(debug.size(), muxers + 1);
        EXPECT_EQ(debug[0], "Codecs:");
    }
}


TEST(AVEncoderFormats, MuxersWithoutTagTablesListTheirEncoders)
{
    // MPEG-TS, MPEG-PS, WebM and Ogg carry no codec tag tables; their codecs are still listed.
    const struct {
        const char* extension;
        AVCodecID video;
        AVCodecID audio;
    } cases[] = {{"ts", AV_CODEC_ID_H264, AV_CODEC_ID_AAC},
                 {"ts", AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MP2},
                 {"mpg", AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MP2},
                 {"webm", AV_CODEC_ID_VP9, AV_CODEC_ID_OPUS},
                 {"webm", AV_CODEC_ID_VP8, AV_CODEC_ID_VORBIS},
                 {"ogg", AV_CODEC_ID_THEORA, AV_CODEC_ID_VORBIS}};
    for (const auto& entry : cases) {
        const std::string file = std::string("x.") + entry.extension;
        AVCodecID defaultVideo = AV_CODEC_ID_NONE, defaultAudio = AV_CODEC_ID_NONE;
        std::list<AVCodecID> video, audio, pcm;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(AVEncoderFormats::get_codecs(file.c_str(), nullptr, defaultVideo, defaultAudio, video, audio, pcm,
                                                 AV_SAMPLE_FMT_NONE));
        // For these tagless muxers compatibility follows only whether this build has the encoder.
        EXPECT_EQ(AVEncoderFormats::is_video_codec_compatible_with_format(entry.extension, entry.video),
                  avcodec_find_encoder(entry.video) != nullptr)
            << file << " " << avcodec_get_name(entry.video);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(contains(video, entry.video), avcodec_find_encoder(entry.video) != nullptr) << file;
        // Audio follows the same rule in the listing.
        EXPECT_EQ(contains(audio, entry.audio), avcodec_find_encoder(entry.audio) != nullptr) << file;
    }
    // What such a muxer refuses stays out: MPEG-PS takes no AAC, WebM no H.264, Ogg no MPEG-4.
    AVCodecID defaultVideo = AV_CODEC_ID_NONE, defaultAudio = AV_CODEC_ID_NONE;
    std::list<AVCodecID> video, audio, pcm;
    // This overload takes the muxer itself rather than a file name.
    ASSERT_TRUE(AVEncoderFormats::get_codecs(av_guess_format("mpeg", nullptr, nullptr), defaultVideo, defaultAudio,
                                             video, audio, pcm, AV_SAMPLE_FMT_NONE));
    EXPECT_FALSE(contains(audio, AV_CODEC_ID_AAC));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(AVEncoderFormats::is_video_codec_compatible_with_format("webm", AV_CODEC_ID_H264));
    EXPECT_FALSE(AVEncoderFormats::is_video_codec_compatible_with_format("ogg", AV_CODEC_ID_MPEG4));
    testing::internal::GetCapturedStdout();
}

TEST(AVEncoderFormats, CodecsAcceptedOnlyAsExperimentalAreNotListed)
{
    // FFmpeg's MP4 tables carry FLAC and TrueHD, but the muxer takes them only as experimental; MOV's
    // tables carry Opus, which the muxer takes in MP4 only. A listed codec must open.
    const struct {
        const char* muxer;
        AVCodecID id;
        bool listed;
    } cases[] = {{"mp4", AV_CODEC_ID_FLAC, false}, {"mp4", AV_CODEC_ID_TRUEHD, false},
                 {"mov", AV_CODEC_ID_OPUS, false},  {"mp4", AV_CODEC_ID_OPUS, true},
                 {"mp4", AV_CODEC_ID_AAC, true},    {"mov", AV_CODEC_ID_PCM_S16LE, true}};
    for (const auto& entry : cases) {
        // Codecs this build cannot encode are not expected in any list, so they are skipped.
        if (!avcodec_find_encoder(entry.id))
            continue;
        AVCodecID defaultVideo = AV_CODEC_ID_NONE, defaultAudio = AV_CODEC_ID_NONE;
        std::list<AVCodecID> video, audio, pcm;
        ASSERT_TRUE(AVEncoderFormats::get_codecs(av_guess_format(entry.muxer, nullptr, nullptr), defaultVideo,
                                                 defaultAudio, video, audio, pcm, AV_SAMPLE_FMT_NONE));
        // A codec counts as listed in either the audio or the PCM list.
        EXPECT_EQ(contains(audio, entry.id) || contains(pcm, entry.id), entry.listed)
            << entry.muxer << " " << avcodec_get_name(entry.id);
    }
}

TEST(AVEncoderFormats, EveryListedAudioCodecOpens)
{
    // The listing's promise, kept for every audio and PCM codec of the common containers: the file opens
    // with it (the muxer refuses none).
    for (const char* extension : {"mp4", "mov", "mkv", "webm", "avi", "ts", "mpg", "ogg", "flv"}) {
        const std::string file = std::string("x.") + extension;
        AVCodecID defaultVideo = AV_CODEC_ID_NONE, defaultAudio = AV_CODEC_ID_NONE;
        std::list<AVCodecID> video, audio, pcm;
        // The muxer is guessed from the file name here instead of passing the name to get_codecs.
        ASSERT_TRUE(AVEncoderFormats::get_codecs(av_guess_format(nullptr, file.c_str(), nullptr), defaultVideo,
                                                 defaultAudio, video, audio, pcm, AV_SAMPLE_FMT_NONE));
        // PCM ids are tried too, since the listing promises they open as well.
        audio.insert(audio.end(), pcm.begin(), pcm.end());
        EXPECT_FALSE(audio.empty()) << extension;
        for (const AVCodecID id : audio) {
            EncodeParameters params;
            params.videoCodecId = 0;
            params.audioCodecId = id;
            // Output lands in a scratch directory per container, one file per codec.
            const std::string path =
                scratchDir(std::string("listed_") + extension) + "/" + avcodec_get_name(id) + "." + extension;
            Encoder encoder(1);
            EncoderError error;
            testing::internal::CaptureStdout();
            const bool opened = encoder.open(1, path, params, error);
            testing::internal::GetCapturedStdout();
            // Some encoders refuse the default request (GSM and G.723.1 take 8 kHz mono only): that is the
            // encoder's answer, not the muxer's. The muxer must never refuse a listed codec.
            EXPECT_TRUE(opened || error.errorId() == EncoderError::OpenCodecsFailed)
                << extension << " " << avcodec_get_name(id) << ": " << error.toString() << " " << error.additionalInfo();
            if (opened) {
                // A frame size below 1 is raised to 1 so at least one silent sample is encoded.
                EXPECT_TRUE(encoder.encode_silence(std::max(encoder.getAudioInputFrameSize(), 1)));
                encoder.close();
                // Closing must finish with status 0 for every listed codec.
                EXPECT_EQ(encoder.close_status(), 0) << extension << " " << avcodec_get_name(id);
            }
        }
    }
}

}  // namespace
}  // namespace tarn::test
