// Wavelet fields end to end through the exported Decoder: the letters 'p'/'P' and 'n'/'N' give
// 720 × 288 / 720 × 243 frames whose planes equal the back end's output byte for byte.

#include <gtest/gtest.h>

#include <cstring>

#include <tarn/decoder.h>

#include "codecs/wavelet/decoder_wavelet.h"
#include "common/test_support.h"
#include "wavelet_test_fields.h"

namespace {

using namespace tarncodecs;

// The back end's own picture of a field (the reference for the front end's planes).
std::unique_ptr<DecodedFrame> backEndPicture(const std::vector<uint8_t>& field, CodecKind kind)
{
    // Decodes the field with a freshly initialised back end and returns its first frame, or null
    // when there is none.
    _private::DecoderWavelet decoder(kind);
    decoder.init();
    auto frames = decoder.decode(
        std::make_unique<EncodedFrame>(Buffer::copyOf(field.data(), static_cast<uint32_t>(field.size())), kind));
    return frames.empty() ? nullptr : std::move(frames[0]);
}

TEST(WaveletFrontEnd, FieldsDecodeThroughDecoder)
{
    struct Case {
        unsigned char letter;
        CodecKind kind;
        std::vector<uint8_t> field;
    };
    // The PAL case reads a stored field from the test data, while the NTSC field is generated with
    // 243 rows.
    const auto pal = tarn::test::readFile(tarn::test::dataPath("wavelet_pal_sample.field"));
    ASSERT_FALSE(pal.empty());
    const auto ntsc = tarn::test::sampleField(243, 6.0f);
    // The lower and upper case letter of each standard must give the same result.
    const Case cases[] = {{'p', WAVELET_PAL, pal}, {'P', WAVELET_PAL, pal}, {'n', WAVELET_NTSC, ntsc},
                          {'N', WAVELET_NTSC, ntsc}};
    for (const Case& c : cases) {
        const auto reference = backEndPicture(c.field, c.kind);
        ASSERT_TRUE(reference);
        Decoder decoder(c.letter, 1);
        std::vector<tarn::VideoFrame> frames;
        // decode takes a non-const pointer, so it is given a copy of the field.
        std::vector<uint8_t> payload = c.field;
        ASSERT_TRUE(decoder.decode(payload.data(), static_cast<int>(payload.size()), frames)) << c.letter;
        ASSERT_EQ(frames.size(), 1u);
        tarn::VideoFrame& frame = frames[0];
        EXPECT_EQ(frame.width(), 720);
        EXPECT_EQ(frame.height(), static_cast<int>(reference->height()));
        ASSERT_TRUE(frame.map(tarn::VideoFrame::ReadOnly));
        // Chroma planes have (height + 1) / 2 rows, for example 122 for 243. The back end's rows
        // are read 720 or 360 bytes apart.
        const int rows[3] = {static_cast<int>(reference->height()), static_cast<int>(reference->height() + 1) / 2,
                             static_cast<int>(reference->height() + 1) / 2};
        for (int p = 0; p < 3; ++p) {
            const int width = p == 0 ? 720 : 360;
            const uint8_t* expected = reference->plane(p).data->data();
            for (int r = 0; r < rows[p]; ++r) {
                const uchar* line = p == 0 ? frame.lineY(r) : p == 1 ? frame.lineU(r) : frame.lineV(r);
                ASSERT_NE(line, nullptr);
                // Each row of the mapped frame must equal the back end's row byte for byte.
                ASSERT_EQ(0, std::memcmp(line, expected + r * width, static_cast<size_t>(width)))
                    << c.letter << " plane " << p << " row " << r;
            }
        }
        frame.unmap();
    }
}

TEST(WaveletFrontEnd, DamagedFieldGivesNoFrame)
{
    auto field = tarn::test::smallestField();
    // Replacing word 5 makes the decoder report a bad block at block 6, the block sent at position
    // 0. decode returns false, adds no frame and reports the field's 352 bytes.
    tarn::test::setWordAt(field, 5, 0x85000000);
    Decoder decoder('p', 1);
    std::vector<tarn::VideoFrame> frames;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(decoder.decode(field.data(), static_cast<int>(field.size()), frames));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "BAD_BLOCK_ERROR error in mallat block 6\n"
              "DecoderWavelet::decode/  wavelet decoding failed buflen=352\n");
    EXPECT_TRUE(frames.empty());
}

}  // namespace
