// `tarn-codecs decode` on JPEG 2000 images: raw code streams and JP2 files, found by content or named
// with --type r, give the back end's frame; damaged images fail cleanly.

#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include "codecs/backends/jpeg2000_decoder.h"
#include "common/test_support.h"
#include "common/tool_run.h"

namespace {

using tarn::test::ToolRun;
using tarn::test::runCodecsTool;

/// "0, W, H, MD5" of the back end's frame, the line `decode --framemd5` prints for the first frame.
std::string backEndLine(const std::string& path)
{
    tarncodecs::_private::Jpeg2000Decoder decoder(tarncodecs::JPEG2000, 0);
    if (!decoder.init())
        return "no decoder";
    auto frames = decoder.decode(std::make_unique<tarncodecs::EncodedFrame>(path, tarncodecs::JPEG2000));
    if (frames.size() != 1)
        return "no frame";
    const auto& frame = *frames.front();
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (int p = 0; p < 3; ++p) {
        const auto& plane = frame.plane(p);
        hash.addData(reinterpret_cast<const char*>(plane.data->data()), int(plane.stride * frame.height()));
    }
    return "0, " + std::to_string(frame.width()) + ", " + std::to_string(frame.height()) + ", " +
           hash.result().toHex().toStdString() + "\n";
}

TEST(Jpeg2000DecodeCommand, GivesTheBackEndsFrame)
{
    if (!tarn::test::codecsToolBuilt())
        GTEST_SKIP() << "tool not built";
    const std::string dir = tarn::test::scratchDir("jpeg2000_decode_command");
    // An image under a name that says nothing: only --type r tells what it is.
    const auto bytes = tarn::test::readFile(tarn::test::dataPath("jpeg2000/rgb_mct_61x31.j2k"));
    std::ofstream(dir + "/camera_payload.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    struct Case {
        std::string path;
        std::string options;
    };
    for (const Case& c : {Case{tarn::test::dataPath("jpeg2000/yuv420_641x481.j2k"), ""},
                          Case{tarn::test::dataPath("jpeg2000/rgb24_61x31.jp2"), ""},
                          Case{tarn::test::dataPath("jpeg2000/gray16_61x31.jp2"), "--type r"},
                          Case{dir + "/camera_payload.bin", "--type r"}}) {
        SCOPED_TRACE(c.path);
        const ToolRun result = runCodecsTool("decode '" + c.path + "' --framemd5 " + c.options);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, backEndLine(c.path));
    }
}

TEST(Jpeg2000DecodeCommand, WritesA422BitmapAndFailsOnDamage)
{
    if (!tarn::test::codecsToolBuilt())
        GTEST_SKIP() << "tool not built";
    const std::string dir = tarn::test::scratchDir("jpeg2000_decode_bitmap");
    const ToolRun bitmap =
        runCodecsTool("decode '" + tarn::test::dataPath("jpeg2000/yuv420_641x481.j2k") + "' --bmp '" + dir + "/bmp'");
    EXPECT_EQ(bitmap.status, 0);
    EXPECT_EQ(tarn::test::readFile(dir + "/bmp/frame_00000.bmp").size(), 1078u + 642 * 482 * 3);

    const auto bytes = tarn::test::readFile(tarn::test::dataPath("jpeg2000/yuv420_641x481.j2k"));
    std::ofstream(dir + "/cut.j2k", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size() / 3));
    const ToolRun damaged = runCodecsTool("decode '" + dir + "/cut.j2k' --type r");
    EXPECT_TRUE(WIFEXITED(damaged.status));  // an exit, not a crash
    EXPECT_NE(damaged.status, 0);
}

}  // namespace
