// The `tarn-codecs decode` command on every committed sample: frame count equal to FFmpeg's own, and the
// per-frame MD5s equal to `ffmpeg -f framemd5` where FFmpeg can be asked for the same bytes.

#include <sys/wait.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "common/test_support.h"
#include "common/tool_run.h"
#include "sample-media/sample_media.h"
#include "common/ffmpeg_reference.h"

namespace {

using tarn::test::ToolRun;
using tarn::test::runCodecsTool;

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

}  // namespace
