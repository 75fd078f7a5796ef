// tarn-codecs encode: the tone keeps its pitch whatever channel layout the encoder takes, and a file that
// cannot be written is reported with its reason.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/test_support.h"
#include "common/tool_run.h"
#include "media_reader.h"

namespace tarn::test {
namespace {

// Runs the tool and keeps standard output and standard error together.
ToolRun runWithErrors(const std::string& arguments)
{
    ToolRun result;
    const std::string command = "QT_QPA_PLATFORM=offscreen '" + codecsToolPath() + "' " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char chunk[4096];
    size_t read = 0;
    while ((read = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        result.output.append(chunk, read);
    result.status = pclose(pipe);
    return result;
}

TEST(EncodeCommand, ToneKeepsItsPitchWithTheEncodersChannels)
{
    if (!codecsToolBuilt())
        GTEST_SKIP() << "tool not built";
    // Nellymoser takes mono only: the tool asks for stereo by default and must write what the encoder took.
    const struct {
        const char* file;
        const char* codec;
        int channels;
    } cases[] = {{"tone.flv", "nellymoser", 1}, {"tone.mkv", "pcm_s16le", 2}, {"tone.mp4", "aac", 2}};
    for (const auto& entry : cases) {
        const std::string path = scratchDir("encode_command") + "/" + entry.file;
        const ToolRun run =
            runCodecsTool("encode '" + path + "' --vcodec none --acodec " + entry.codec + " --seconds 1");
        ASSERT_EQ(run.status, 0) << run.output;
        int channels = 0, rate = 0;
        const std::vector<float> samples = decodeAudio(path, channels, rate);
        ASSERT_EQ(channels, entry.channels) << entry.file;
        ASSERT_GT(rate, 0);
        // Count rising zero crossings of the first channel over the middle of the file.
        int crossings = 0;
        const size_t frames = samples.size() / static_cast<size_t>(channels);
        const size_t first = frames / 5, last = frames * 4 / 5;
        for (size_t frame = first + 1; frame < last; ++frame) {
            const float before = samples[(frame - 1) * channels];
            const float now = samples[frame * channels];
            crossings += before < 0 && now >= 0 ? 1 : 0;
        }
        const double hertz = crossings * static_cast<double>(rate) / static_cast<double>(last - first);
        EXPECT_NEAR(hertz, 440.0, 10.0) << entry.file;
    }
}

TEST(EncodeCommand, FileThatCannotBeOpenedIsReportedWithItsReason)
{
    if (!codecsToolBuilt())
        GTEST_SKIP() << "tool not built";
    const std::string path = scratchDir("encode_command_fail") + "/missing-dir/x.avi";
    const ToolRun run = runWithErrors("encode '" + path + "'");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("encode: cannot open " + path +
                              ": Could not open file for writing. (No such file or directory)"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("No error."), std::string::npos) << run.output;
}

}  // namespace
}  // namespace tarn::test
