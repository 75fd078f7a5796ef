// The `tarn-codecs decode` command on every committed sample: frame count equal to FFmpeg's own, and the
// per-frame MD5s equal to `ffmpeg -f framemd5` where FFmpeg can be asked for the same bytes.

#include <cstdio>
#include <sstream>

#include <QFileInfo>

#include <gtest/gtest.h>

#include "common/test_support.h"
#include "sample-media/sample_media.h"
#include "ffmpeg_reference.h"

namespace {

const std::string kTool = std::string(TARN_TEST_BINARY_DIR) + "/../tools/tarn-codecs";

struct Result {
    int status = -1;
    std::vector<std::string> md5s;
    std::string output;
};

Result runTool(const std::string& arguments)
{
    Result result;
    FILE* pipe = popen(("QT_QPA_PLATFORM=offscreen '" + kTool + "' " + arguments + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return result;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        result.output.append(chunk, n);
    result.status = pclose(pipe);
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t comma = line.rfind(", ");
        if (comma != std::string::npos)
            result.md5s.push_back(line.substr(comma + 2));
    }
    return result;
}

// The pixel format in which FFmpeg's framemd5 sees the bytes the decoder outputs, or "" where FFmpeg would
// convert differently (4:2:2 to 4:2:0 resampling) or count differently (MxPEG clip demuxing).
std::string md5PixelFormat(const std::string& file)
{
    if (file.rfind("mjpeg420", 0) == 0)
        return "yuvj420p";
    if (file.rfind("mjpeg422", 0) == 0 || file.rfind("mxpeg", 0) == 0)
        return "";
    return "yuv420p";
}

TEST(DecodeCommand, EverySampleMatchesFfmpeg)
{
    if (!QFileInfo::exists(QString::fromStdString(kTool)))
        GTEST_SKIP() << "tool not built";
    for (const tarnsamples::SampleMedia& sample : tarnsamples::sampleMedia()) {
        const std::string path = tarn::test::dataPath(sample.file);
        const Result result = runTool("decode '" + path + "' --framemd5");
        EXPECT_EQ(result.status, 0) << sample.file;
        EXPECT_EQ(int(result.md5s.size()), sample.frames) << sample.file;
        const std::string format = md5PixelFormat(sample.file);
        if (format.empty())
            continue;
        const std::vector<std::string> reference = tarn::test::ffmpegFrameMd5(path, format);
        EXPECT_EQ(result.md5s, reference) << sample.file;
        const std::string firstLine = result.output.substr(0, result.output.find('\n'));
        EXPECT_EQ(firstLine.rfind("0, " + std::to_string(sample.width) + ", " + std::to_string(sample.height) + ", ", 0),
                  0u)
            << firstLine;
    }
}

TEST(DecodeCommand, WritesBitmapsAndRefusesBadInput)
{
    if (!QFileInfo::exists(QString::fromStdString(kTool)))
        GTEST_SKIP() << "tool not built";
    const std::string dir = tarn::test::scratchDir("decode_command");
    const Result bitmaps =
        runTool("decode '" + tarn::test::dataPath("mpeg2_61x31.m2v") + "' --type M --bmp '" + dir + "/bmp'");
    EXPECT_EQ(bitmaps.status, 0);
    EXPECT_EQ(tarn::test::readFile(dir + "/bmp/frame_00009.bmp").size(), 1078u + 61 * 31 * 3);

    std::FILE* junk = std::fopen((dir + "/junk.h264").c_str(), "wb");
    ASSERT_NE(junk, nullptr);
    std::fputs("this is not video at all", junk);
    std::fclose(junk);
    for (const std::string& arguments :
         {"decode '" + dir + "/missing.h264'", "decode '" + dir + "/junk.h264'", std::string("decode"),
          "decode '" + tarn::test::dataPath("mpeg2_61x31.m2v") + "' --type R", std::string("decode a --bogus")}) {
        const Result bad = runTool(arguments);
        EXPECT_NE(bad.status, 0) << arguments;
        EXPECT_TRUE(WIFEXITED(bad.status)) << arguments;  // an exit, not a crash
    }
}

}  // namespace
