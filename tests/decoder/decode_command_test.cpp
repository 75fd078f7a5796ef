// The `tarn-codecs decode` command on every committed sample: frame count equal to FFmpeg's own, and the
// per-frame MD5s equal to `ffmpeg -f framemd5` where FFmpeg can be asked for the same bytes.

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <QImage>

#include <gtest/gtest.h>

#include "common/test_support.h"
#include "common/tool_run.h"
#include "sample-media/sample_media.h"
#include "common/ffmpeg_reference.h"

namespace {

using tarn::test::ToolRun;
using tarn::test::runCodecsTool;

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

TEST(DecodeCommand, EverySampleMatchesFfmpeg)
{
    if (!tarn::test::codecsToolBuilt())
        GTEST_SKIP() << "tool not built";
    for (const tarnsamples::SampleMedia& sample : tarnsamples::sampleMedia()) {
        const std::string path = tarn::test::dataPath(sample.file);
        const ToolRun result = runCodecsTool("decode '" + path + "' --framemd5");
        EXPECT_EQ(result.status, 0) << sample.file;
        const std::vector<std::string> md5s = result.lastColumns();
        EXPECT_EQ(int(md5s.size()), sample.frames) << sample.file;
        const std::string format = tarn::test::framemd5PixelFormat(sample.file);
        if (format.empty())
            continue;
        const std::vector<std::string> reference = tarn::test::ffmpegFrameMd5(path, format);
        EXPECT_EQ(md5s, reference) << sample.file;
        const std::string firstLine = result.output.substr(0, result.output.find('\n'));
        EXPECT_EQ(firstLine.rfind("0, " + std::to_string(sample.width) + ", " + std::to_string(sample.height) + ", ", 0),
                  0u)
            << firstLine;
    }
}

TEST(DecodeCommand, WritesBitmapsAndRefusesBadInput)
{
    if (!tarn::test::codecsToolBuilt())
        GTEST_SKIP() << "tool not built";
    const std::string dir = tarn::test::scratchDir("decode_command");
    const ToolRun bitmaps =
        runCodecsTool("decode '" + tarn::test::dataPath("mpeg2_61x31.m2v") + "' --type M --bmp '" + dir + "/bmp'");
    EXPECT_EQ(bitmaps.status, 0);
    EXPECT_EQ(tarn::test::readFile(dir + "/bmp/frame_00009.bmp").size(), 1078u + 61 * 31 * 3);

    std::FILE* junk = std::fopen((dir + "/junk.h264").c_str(), "wb");
    ASSERT_NE(junk, nullptr);
    std::fputs("this is not video at all", junk);
    std::fclose(junk);
    for (const std::string& arguments :
         {"decode '" + dir + "/missing.h264'", "decode '" + dir + "/junk.h264'", std::string("decode"),
          "decode '" + tarn::test::dataPath("mpeg2_61x31.m2v") + "' --type R", std::string("decode a --bogus")}) {
        const ToolRun bad = runCodecsTool(arguments);
        EXPECT_NE(bad.status, 0) << arguments;
        EXPECT_TRUE(WIFEXITED(bad.status)) << arguments;  // an exit, not a crash
    }
}

// Full-range Motion JPEG (a cut of a public sample) saved by the tool as PNG and as bitmap, and shown on a
// contact sheet: the colours FFmpeg renders, within 2 levels (read as studio range they were up to 21
// levels off).
TEST(DecodeCommand, FullRangePicturesKeepTheirLevelsInFilesAndContactSheets)
{
    if (!tarn::test::codecsToolBuilt())
        GTEST_SKIP() << "tool not built";
    const std::string dir = tarn::test::scratchDir("decode_command");
    const std::string cars = tarn::test::dataPath("mjpeg_cars_320x240_3f.mjpeg");
    const std::vector<uint8_t> rgb = tarn::test::ffmpegRawVideo(cars, "rgb24");
    const size_t pictureBytes = 320 * 240 * 3;
    ASSERT_EQ(rgb.size(), 3 * pictureBytes);
    ASSERT_EQ(runCodecsTool("decode '" + cars + "' --png '" + dir + "/png' --bmp '" + dir + "/bmp'").status, 0);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::string name = "/frame_0000" + std::to_string(i);
        const QImage png(QString::fromStdString(dir + "/png" + name + ".png"));
        const QImage bmp(QString::fromStdString(dir + "/bmp" + name + ".bmp"));
        ASSERT_EQ(png.size(), QSize(320, 240));
        ASSERT_EQ(bmp.size(), QSize(320, 240));
        EXPECT_LE(tarn::test::largestRgbDifference(png, rgb.data() + i * pictureBytes), 2);
        EXPECT_LE(tarn::test::largestRgbDifference(bmp, rgb.data() + i * pictureBytes), 2);
    }

    // One flat colour: the middle of the sheet's only tile shows FFmpeg's colour of the picture.
    const std::string flat = dir + "/flat.mjpeg";
    ASSERT_TRUE(tarn::test::runFfmpeg("-f lavfi -i color=c=0xC86432:size=96x64 -frames:v 1 -c:v mjpeg -pix_fmt "
                                      "yuvj420p '" + flat + "'"));
    const std::vector<uint8_t> colour = tarn::test::ffmpegRawVideo(flat, "rgb24");
    ASSERT_GE(colour.size(), 3u);
    ASSERT_EQ(runCodecsTool("thumbnails '" + flat + "' '" + dir + "/sheet.png'").status, 0);
    const QImage sheet(QString::fromStdString(dir + "/sheet.png"));
    ASSERT_FALSE(sheet.isNull());
    EXPECT_LE(tarn::test::largestRgbDifference(sheet.copy(sheet.width() / 2, sheet.height() / 2 - 5, 1, 1),
                                               colour.data()),
              2);
}

// Makes a small clip with FFmpeg (test pattern, 12 pictures, B-frames) into `path`; true on success.
bool makeClip(const std::string& encoder, const std::string& path)
{
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=64x48:rate=25 "
                                "-frames:v 12 -vf scale=62:34 -pix_fmt yuv420p -threads 1 " + encoder + " '" + path + "'";
    return std::system(command.c_str()) == 0;
}

// Container files hold length-prefixed NAL units and keep the parameter sets in the codec record (H.264,
// HEVC) or the stream headers in the codec record (MPEG-4 in MP4): the tool hands the decoder what a
// camera sends, and every picture equals FFmpeg's own decode of the file. (MPEG-TS, already Annex B, and
// MXF are there to show that nothing else changes.)
TEST(DecodeCommand, ContainerFilesDecodeLikeFfmpeg)
{
    if (!tarn::test::codecsToolBuilt())
        GTEST_SKIP() << "tool not built";
    const std::string dir = tarn::test::scratchDir("containers");
    const std::string x264 = "-c:v libx264 -x264-params bframes=2:keyint=12:threads=1";
    const std::string x265 = "-c:v libx265 -x265-params bframes=2:keyint=12:pools=none:frame-threads=1:log-level=error";
    const std::string mpeg4 = "-c:v mpeg4 -bf 2 -g 12";
    const std::string mpeg2 = "-c:v mpeg2video -bf 2 -g 12";
    const struct {
        std::string encoder;
        std::string file;
    } cases[] = {
        {x264, "h264.mp4"}, {x264, "h264.mkv"}, {x265, "hevc.mp4"},      {x265, "hevc.mkv"},
        {mpeg4, "mpeg4.avi"}, {mpeg4, "mpeg4.mp4"}, {x264, "h264.mov"},  {x264, "h264.flv"},
        {mpeg2, "mpeg2.mxf"}, {x265, "hevc.ts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir + "/" + c.file;
        ASSERT_TRUE(makeClip(c.encoder, path));
        const ToolRun result = runCodecsTool("decode '" + path + "' --framemd5");
        EXPECT_EQ(result.status, 0) << result.errors;
        const std::vector<std::string> reference = tarn::test::ffmpegFrameMd5(path);
        EXPECT_EQ(reference.size(), 12u);
        EXPECT_EQ(result.lastColumns(), reference);
    }
    // A file nobody here wrote: a B-pyramid MP4 (SPS and PPS only in its codec record, no declared reordering).
    const std::string pyramid = tarn::test::dataPath("h264_pyramid_nobsrestriction_9f.mp4");
    const ToolRun result = runCodecsTool("decode '" + pyramid + "' --framemd5");
    EXPECT_EQ(result.lastColumns(), tarn::test::ffmpegFrameMd5(pyramid));
}

// A JPEG 2000 picture file is opened by its content, whatever its brand or name: a JPH-branded file
// (which libavformat takes for an MP4 and refuses) and a code stream under an unknown extension.
TEST(DecodeCommand, OpensJpeg2000PictureFiles)
{
    if (!tarn::test::codecsToolBuilt())
        GTEST_SKIP() << "tool not built";
    const std::string dir = tarn::test::scratchDir("jpeg2000_files");
    std::vector<uint8_t> jp2 = tarn::test::readFile(tarn::test::dataPath("jpeg2000/rgb24_61x31.jp2"));
    ASSERT_GT(jp2.size(), 28u);
    const std::string brand(jp2.begin() + 20, jp2.begin() + 24);
    ASSERT_EQ(brand, "jp2 ");
    const ToolRun asJp2 = runCodecsTool("decode '" + tarn::test::dataPath("jpeg2000/rgb24_61x31.jp2") + "' --framemd5");
    ASSERT_EQ(asJp2.lastColumns().size(), 1u);
    std::copy_n("jph ", 4, jp2.begin() + 20);
    std::copy_n("jph ", 4, jp2.begin() + 28);  // the compatibility list repeats the brand
    writeFile(dir + "/picture.jph", jp2);
    const ToolRun asJph = runCodecsTool("decode '" + dir + "/picture.jph' --framemd5");
    EXPECT_EQ(asJph.status, 0) << asJph.errors;
    EXPECT_EQ(asJph.lastColumns(), asJp2.lastColumns());

    writeFile(dir + "/stream.bin", tarn::test::readFile(tarn::test::dataPath("jpeg2000/yuv420_641x481.j2k")));
    const ToolRun codeStream = runCodecsTool("decode '" + dir + "/stream.bin' --framemd5");
    EXPECT_EQ(codeStream.status, 0) << codeStream.errors;
    ASSERT_EQ(codeStream.lastColumns().size(), 1u);
    EXPECT_EQ(codeStream.output.rfind("0, 642, 482, ", 0), 0u) << codeStream.output;
}

// A 0-byte wavelet field goes to the decoder, which answers that it cannot decode it.
TEST(DecodeCommand, EmptyWaveletFieldReachesTheDecoder)
{
    if (!tarn::test::codecsToolBuilt())
        GTEST_SKIP() << "tool not built";
    const std::string path = tarn::test::scratchDir("empty_field") + "/empty.field";
    writeFile(path, {});
    const ToolRun result = runCodecsTool("decode --type p '" + path + "'");
    EXPECT_TRUE(WIFEXITED(result.status));
    EXPECT_EQ(WEXITSTATUS(result.status), 1);
    EXPECT_NE(result.errors.find("DecoderWavelet::decode/  wavelet decoding failed buflen=0"), std::string::npos)
        << result.errors;
    EXPECT_EQ(result.errors.find("cannot read"), std::string::npos) << result.errors;
}

// Quiet by default: no Qt notes, no FFmpeg warnings; --verbose shows both.
TEST(DecodeCommand, QuietUnlessVerbose)
{
    if (!tarn::test::codecsToolBuilt())
        GTEST_SKIP() << "tool not built";
    // Raw Motion JPEG makes libavformat warn about its low probing score.
    const std::string input = "'" + tarn::test::dataPath("mjpeg420_61x31.mjpeg") + "'";
    const std::string noRuntimeDir = "env -u XDG_RUNTIME_DIR";
    // (The codec listing of mp4 tries flac, which FFmpeg refuses there with an error-level line.)
    for (const std::string& arguments : {std::string("info"), "decode " + input, std::string("formats mp4")}) {
        SCOPED_TRACE(arguments);
        const ToolRun quiet = runCodecsTool(arguments, noRuntimeDir);
        EXPECT_EQ(quiet.status, 0);
        // (a sanitizer build may add its own report; no message of Qt's or FFmpeg's may be there)
        EXPECT_EQ(quiet.errors.find("XDG_RUNTIME_DIR"), std::string::npos) << quiet.errors;
        EXPECT_EQ(quiet.errors.find(" @ 0x"), std::string::npos) << quiet.errors;
    }
    // After the command name, --verbose is the command's own: the codec tags of the listing, quietly.
    const ToolRun tags = runCodecsTool("formats --verbose mp4", noRuntimeDir);
    EXPECT_EQ(tags.status, 0);
    EXPECT_NE(tags.output.find("FourCC tags:"), std::string::npos) << tags.output;
    EXPECT_EQ(tags.errors.find(" @ 0x"), std::string::npos) << tags.errors;
    const ToolRun verbose = runCodecsTool("--verbose decode " + input, noRuntimeDir);
    EXPECT_EQ(verbose.status, 0);
    EXPECT_NE(verbose.errors.find("XDG_RUNTIME_DIR"), std::string::npos) << verbose.errors;
    EXPECT_NE(verbose.errors.find("[mjpeg @"), std::string::npos) << verbose.errors;
}

}  // namespace
