/*
 * Tests the text and letter mappings of CodecKind, BackendKind and HardwareKind. Streaming must
 * name each enumerator and set the fail bit for any other value. Every byte is checked against the
 * letter table. Each kind has one canonical letter and one back end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include <tarn/codec_types.h>

namespace {

using namespace tarncodecs;

// Returns what was written together with the stream's fail bit, so the name and the error state
// can be compared at once.
template <typename Enum>
std::pair<std::string, bool> streamed(Enum value)
{
    std::ostringstream out;
    out << value;
    return {out.str(), out.fail()};
}

TEST(CodecKindTest, NamesOfEveryValueAndFailBitForOthers)
{
    const char* names[] = {"NONE", "H264", "H265", "JPEG2000", "WAVELET_PAL", "WAVELET_NTSC",
                           "MPEG2", "MPEG4", "MJPEG", "MXPEG"};
    for (int value = 0; value < 10; ++value)
        EXPECT_EQ(streamed(static_cast<CodecKind>(value)), std::make_pair(std::string(names[value]), false));
    // Values out of range write nothing and mark the stream failed rather than printing a number.
    for (int value : {-1, 10, 1000})
        EXPECT_EQ(streamed(static_cast<CodecKind>(value)), std::make_pair(std::string(), true)) << value;

    EXPECT_EQ(streamed(FFMpeg), std::make_pair(std::string("FFMpeg"), false));
    EXPECT_EQ(streamed(Wavelet), std::make_pair(std::string("Wavelet"), false));
    EXPECT_EQ(streamed(BackendJPEG2000), std::make_pair(std::string("JPEG2000"), false));
    EXPECT_EQ(streamed(static_cast<BackendKind>(3)), std::make_pair(std::string(), true));
    EXPECT_EQ(streamed(HardwareNo), std::make_pair(std::string("No"), false));
    EXPECT_EQ(streamed(HardwareCUDA), std::make_pair(std::string("CUDA"), false));
    EXPECT_EQ(streamed(static_cast<HardwareKind>(2)), std::make_pair(std::string(), true));
}

TEST(CodecKindTest, LetterTableCoversEveryByte)
{
    struct Expected {
        char letter;
        CodecKind kind;
    };
    // The table has seventeen letters. Most kinds take both cases, but JPEG2000 takes only 'r',
    // MPEG2 only 'M' and MPEG4 only 'm'. 'y' and 'Y' are image types that map to NONE.
    const Expected table[] = {{'h', H264}, {'H', H264}, {'f', H265}, {'F', H265}, {'r', JPEG2000},
                              {'p', WAVELET_PAL}, {'P', WAVELET_PAL}, {'n', WAVELET_NTSC},
                              {'N', WAVELET_NTSC}, {'M', MPEG2}, {'m', MPEG4}, {'j', MJPEG}, {'J', MJPEG},
                              {'x', MXPEG}, {'X', MXPEG}, {'y', NONE}, {'Y', NONE}};
    for (int byte = 0; byte < 256; ++byte) {
        const auto letter = static_cast<unsigned char>(byte);
        const Expected* entry = nullptr;
        for (const auto& e : table) {
            if (static_cast<unsigned char>(e.letter) == letter)
                entry = &e;
        }
        // Any byte from 0 to 255 that is not in the table is not an image type and maps to NONE.
        EXPECT_EQ(isImageType(letter), entry != nullptr) << "byte " << byte;
        EXPECT_EQ(codecKindOfLetter(letter), entry ? entry->kind : NONE) << "byte " << byte;
    }
    EXPECT_EQ(std::strlen(kImageTypeLetters), 17u);
    EXPECT_FALSE(isImageType('R'));
}

TEST(CodecKindTest, CanonicalLettersAndBackEnds)
{
    const char letters[] = {' ', 'h', 'f', 'r', 'p', 'n', 'M', 'm', 'j', 'x'};
    for (int value = 0; value < 10; ++value) {
        const auto kind = static_cast<CodecKind>(value);
        EXPECT_EQ(letterOfCodecKind(kind), letters[value]) << value;
        // NONE's canonical letter is a space, which is not in the table, so only the other kinds
        // can round-trip.
        if (value > 0) {
            EXPECT_EQ(codecKindOfLetter(static_cast<unsigned char>(letters[value])), kind);
        }
    }
    // Values outside the enum also give a space.
    EXPECT_EQ(letterOfCodecKind(static_cast<CodecKind>(10)), ' ');
    EXPECT_EQ(letterOfCodecKind(static_cast<CodecKind>(-3)), ' ');

    EXPECT_EQ(backendOfCodecKind(JPEG2000), BackendJPEG2000);
    EXPECT_EQ(backendOfCodecKind(WAVELET_PAL), Wavelet);
    EXPECT_EQ(backendOfCodecKind(WAVELET_NTSC), Wavelet);
    for (CodecKind kind : {NONE, H264, H265, MPEG2, MPEG4, MJPEG, MXPEG})
        EXPECT_EQ(backendOfCodecKind(kind), FFMpeg) << kind;
}

}  // namespace
