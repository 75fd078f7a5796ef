/*
 * Checks that printDecoderInfo writes a fixed table, to standard output by default or to a given
 * stream. The table lists the back end for each kind under software decoding and "No" for each
 * under hardware decoding.
 */
#include <gtest/gtest.h>

#include <sstream>

#include <tarn/codec_diagnostics.h>

namespace {

// NONE is absent from both sections, and the kinds follow the enum's order.
const char kExpected[] =
    "Decoder info:\n"
    "\tSoftware decoding: \n"
    "\t\tH264 format \t-> FFMpeg decoder\n"
    "\t\tH265 format \t-> FFMpeg decoder\n"
    "\t\tJPEG2000 format \t-> JPEG2000 decoder\n"
    "\t\tWAVELET_PAL format \t-> Wavelet decoder\n"
    "\t\tWAVELET_NTSC format \t-> Wavelet decoder\n"
    "\t\tMPEG2 format \t-> FFMpeg decoder\n"
    "\t\tMPEG4 format \t-> FFMpeg decoder\n"
    "\t\tMJPEG format \t-> FFMpeg decoder\n"
    "\t\tMXPEG format \t-> FFMpeg decoder\n"
    "\tHardware decoding: \n"
    "\t\tH264 format \t-> No decoder\n"
    "\t\tH265 format \t-> No decoder\n"
    "\t\tJPEG2000 format \t-> No decoder\n"
    "\t\tWAVELET_PAL format \t-> No decoder\n"
    "\t\tWAVELET_NTSC format \t-> No decoder\n"
    "\t\tMPEG2 format \t-> No decoder\n"
    "\t\tMPEG4 format \t-> No decoder\n"
    "\t\tMJPEG format \t-> No decoder\n"
    "\t\tMXPEG format \t-> No decoder\n";

TEST(DecoderInfoTest, PrintsTheExactTableToStandardOutput)
{
    // CaptureStdout collects what the no-argument call prints, so it can be compared as a string.
    testing::internal::CaptureStdout();
    tarncodecs::printDecoderInfo();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kExpected);

    std::ostringstream out;
    tarncodecs::printDecoderInfo(out);
    EXPECT_EQ(out.str(), kExpected);
}

}  // namespace
