// The wavelet back end end to end: frames, messages on standard error, damaged fields, round trips.

#include <gtest/gtest.h>

#include <string>

#include "codecs/backends/codec_decoder.h"
#include "codecs/wavelet/decoder_wavelet.h"
#include "codecs/wavelet/htable.h"
#include "codecs/wavelet/modeller.h"
#include "codecs/wavelet/sample_picture.h"
#include "codecs/wavelet/wavelet_encoder.h"
#include "wavelet_test_fields.h"

namespace {

using namespace tarncodecs;
using namespace tarncodecs::_private;
using tarn::test::blockHeaderWord;
using tarn::test::sampleField;
using tarn::test::setWordAt;
using tarn::test::smallestField;
using tarn::test::wordAt;

// Wraps a byte vector as an encoded unit of the given kind, in the form the decoder receives.
std::unique_ptr<EncodedFrame> unitOf(const std::vector<uint8_t>& bytes, CodecKind kind)
{
    return std::make_unique<EncodedFrame>(Buffer::copyOf(bytes.data(), static_cast<uint32_t>(bytes.size())), kind);
}

// What one decode call gave: its frames and all it printed to standard error.
struct Outcome {
    DecodedFrames frames;
    std::string stderrText;
};

// Standard error is captured only around decode, so the text holds exactly the messages of this
// call. The unit's kind is taken from the decoder, so the two always match.
Outcome decodeCapturing(DecoderWavelet& decoder, const std::vector<uint8_t>& bytes)
{
    Outcome outcome;
    testing::internal::CaptureStderr();
    outcome.frames = decoder.decode(unitOf(bytes, decoder.kind()));
    outcome.stderrText = testing::internal::GetCapturedStderr();
    return outcome;
}

// The last line a failed decode prints, ending with the input length in bytes. Tests compare it
// character for character, including the two spaces and the newline.
std::string failedLine(size_t bytes)
{
    return "DecoderWavelet::decode/  wavelet decoding failed buflen=" + std::to_string(bytes) + "\n";
}

// Each kind fixes the frame height, 288 or 243. Chroma planes have (height + 1) / 2 rows, so 243
// gives 122.
TEST(DecoderWavelet, FrameSizesAndFormatsPerKind)
{
    struct Case {
        CodecKind kind;
        uint32_t height, chromaRows;
    };
    for (const Case& c : {Case{WAVELET_PAL, 288, 144}, Case{WAVELET_NTSC, 243, 122}}) {
        DecoderWavelet decoder(c.kind);
        EXPECT_EQ(decoder.supportedOutputFormats(), std::vector<DecodedPixelFormat>{PixelYUV420P});
        ASSERT_TRUE(decoder.init());
        // init returns true again on a decoder that is already initialised.
        EXPECT_TRUE(decoder.init());  // a second init changes nothing
        EXPECT_EQ(decoder.isNTSC(), c.kind == WAVELET_NTSC);
        EXPECT_EQ(decoder.isPAL(), c.kind == WAVELET_PAL);
        EXPECT_EQ(decoder.decimationLevel(), 0u);
        const Outcome out = decodeCapturing(decoder, smallestField());
        EXPECT_EQ(out.stderrText, "");
        ASSERT_EQ(out.frames.size(), 1u);
        const DecodedFrame& frame = *out.frames[0];
        EXPECT_EQ(frame.width(), 720u);
        EXPECT_EQ(frame.height(), c.height);
        EXPECT_EQ(frame.pixelFormat(), PixelYUV420P);
        EXPECT_EQ(frame.plane(0).stride, 720u);
        EXPECT_EQ(frame.plane(0).data->size(), 720u * c.height);
        EXPECT_EQ(frame.plane(1).stride, 360u);
        EXPECT_EQ(frame.plane(1).data->size(), 360u * c.chromaRows);
        EXPECT_EQ(frame.plane(2).data->size(), 360u * c.chromaRows);
    }
}

// The smallest field, 352 bytes, gives a picture that is 128 in every chroma sample. Luma is also
// 128, except row 0 and the first two columns, which are 0.
TEST(DecoderWavelet, EmptyBlocksGiveMidGreyWithBlankedEdge)
{
    DecoderWavelet decoder(WAVELET_PAL);
    decoder.init();
    const auto bytes = smallestField();
    ASSERT_EQ(bytes.size(), 352u);
    const Outcome out = decodeCapturing(decoder, bytes);
    ASSERT_EQ(out.frames.size(), 1u);
    const DecodedFrame& frame = *out.frames[0];
    const uint8_t* y = frame.plane(0).data->data();
    for (uint32_t r = 0; r < 288; ++r) {
        for (uint32_t x = 0; x < 720; ++x) {
            const uint8_t expected = (r == 0 || x < 2) ? 0 : 128;
            ASSERT_EQ(y[r * 720 + x], expected) << "row " << r << " column " << x;
        }
    }
    for (int p = 1; p <= 2; ++p) {
        const Buffer& plane = *frame.plane(p).data;
        for (uint32_t i = 0; i < plane.size(); ++i)
            ASSERT_EQ(plane.data()[i], 128) << "plane " << p << " at " << i;
    }
}

// Decoding before init prints one line and returns no frames; the expected text must match byte
// for byte, spelling included.
TEST(DecoderWavelet, NotInitialisedPrintsAndGivesNothing)
{
    DecoderWavelet decoder(WAVELET_PAL);
    EXPECT_FALSE(decoder.isInitialized());
    const Outcome out = decodeCapturing(decoder, smallestField());
    EXPECT_TRUE(out.frames.empty());
    EXPECT_EQ(out.stderrText, "Error: WaveletDecoder::decompress called for not intialized WaveletDecoder.\n");
}

// An empty buffer fails with buflen=0 and prints nothing else.
TEST(DecoderWavelet, EmptyUnitFailsWithBufferLength)
{
    DecoderWavelet decoder(WAVELET_PAL);
    decoder.init();
    const Outcome out = decodeCapturing(decoder, {});
    EXPECT_TRUE(out.frames.empty());
    EXPECT_EQ(out.stderrText, failedLine(0));
    // A unit without a buffer at all is treated the same.
    testing::internal::CaptureStderr();
    auto unit = std::make_unique<EncodedFrame>();
    // A unit whose data pointer is reset prints the same message, so a missing buffer counts as
    // length 0.
    unit->data.reset();
    EXPECT_TRUE(decoder.decode(std::move(unit)).empty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), failedLine(0));
}

// Each of these replaces word 0 or word 1 of the field. Decoding stops before any block, so only
// the failed line is printed.
TEST(DecoderWavelet, MissingFrameHeaderFailsWithoutBlockLines)
{
    DecoderWavelet decoder(WAVELET_PAL);
    decoder.init();
    auto noDelimiter = smallestField();
    setWordAt(noDelimiter, 0, 0x12345678);
    auto badCode = smallestField();
    setWordAt(badCode, 1, 0x42000000);
    auto badStream = smallestField();
    setWordAt(badStream, 1, 0x40010000);
    for (const auto& bytes : {noDelimiter, badCode, badStream}) {
        const Outcome out = decodeCapturing(decoder, bytes);
        EXPECT_TRUE(out.frames.empty());
        EXPECT_EQ(out.stderrText, failedLine(bytes.size()));
    }
}

TEST(DecoderWavelet, BadBlockTypeIsReportedAndTheRestDecodes)
{
    DecoderWavelet decoder(WAVELET_PAL);
    decoder.init();
    auto bytes = sampleField(288, 4.0f);
    const size_t header = blockHeaderWord(bytes, 3);
    // Keeps the low 24 bits of the header word at position 3 and replaces its top byte. The
    // message names block 22, the block sent at position 3, and the field yields no frame.
    setWordAt(bytes, header, (wordAt(bytes, header) & 0x00FFFFFFu) | 0x85000000u);
    const Outcome out = decodeCapturing(decoder, bytes);
    EXPECT_TRUE(out.frames.empty());
    EXPECT_EQ(out.stderrText, "BAD_BLOCK_ERROR error in mallat block 22\n" + failedLine(bytes.size()));
    // The decoder stays ready: the intact field decodes next.
    EXPECT_EQ(decodeCapturing(decoder, sampleField(288, 4.0f)).frames.size(), 1u);
}

TEST(DecoderWavelet, TruncatedFieldEndsOnUnexpectedEof)
{
    DecoderWavelet decoder(WAVELET_PAL);
    decoder.init();
    auto bytes = sampleField(288, 4.0f);
    const size_t header = blockHeaderWord(bytes, 10);
    const size_t next = blockHeaderWord(bytes, 11);
    ASSERT_GT(next - header, 4u) << "block at position 10 must span several words";
    // Cuts the field in the middle of the data at position 10 and leaves 2 extra bytes. The
    // message names block 14, the block sent there, and decode adds its general error line before
    // the failed line.
    bytes.resize((header + (next - header) / 2) * 4 + 2);  // a stray partial word is ignored too
    const Outcome out = decodeCapturing(decoder, bytes);
    EXPECT_TRUE(out.frames.empty());
    EXPECT_EQ(out.stderrText, "UNEXPECTED_EOF error in mallat block 14\n"
                              "error while decoding in WaveletDecoder::decode "
                                  + failedLine(bytes.size()));
}

// A field whose block at position 0 is coded (model 1, `levels` of its 180 × 144), the rest empty.
std::vector<uint8_t> fieldWithFirstBlock(const std::vector<int16_t>& levels)
{
    // Position 0 is coded with model 1 at bin width 1.0 and add_block must return 1. Positions 1
    // to 41 are added empty, completing the 42 positions.
    WaveletFieldWriter writer;
    writer.begin(static_cast<uint32_t>(levels.size()));
    EXPECT_EQ(writer.add_block(0, levels.data(), static_cast<uint32_t>(levels.size()), 1.0f, 1), 1);
    for (int p = 1; p < 42; ++p)
        writer.add_empty_block();
    return writer.finish();
}

// Fills the 25,920 levels of a 180 × 144 block with (i × 7919) mod m minus m / 2; for m = 61, i =
// 1 gives 50 - 30 = 20. The modulus decides how block 0's data ends, which the next two tests rely
// on.
std::vector<int16_t> firstBlockLevels(uint32_t modulus)
{
    std::vector<int16_t> levels(180 * 144);
    for (size_t i = 0; i < levels.size(); ++i)
        levels[i] = static_cast<int16_t>(static_cast<int>((i * 7919) % modulus) - static_cast<int>(modulus / 2));
    return levels;
}

TEST(DecoderWavelet, AllOnesLastDataWordIsData)
{
    DecoderWavelet decoder(WAVELET_PAL);
    decoder.init();
    const auto field = fieldWithFirstBlock(firstBlockLevels(61));
    // The delimiter is the word just before block 1's header, and block 0's last data word is the
    // one before that.
    const size_t delimiter = blockHeaderWord(field, 1) - 1;
    ASSERT_EQ(wordAt(field, delimiter - 1), 0xFFFFFFFFu) << "fixture: block 0 must end on an all-ones word";
    // An all-ones data word right before the delimiter must be read as data, giving no message and
    // one frame.
    const Outcome out = decodeCapturing(decoder, field);
    EXPECT_EQ(out.stderrText, "");
    EXPECT_EQ(out.frames.size(), 1u);
}

TEST(DecoderWavelet, ResynchronisesAfterDamagedBlocks)
{
    DecoderWavelet decoder(WAVELET_PAL);
    decoder.init();
    const auto intact = fieldWithFirstBlock(firstBlockLevels(59));
    const size_t delimiter = blockHeaderWord(intact, 1) - 1;
    // With modulus 59, block 0 does not end on an all-ones word, and the intact field decodes to
    // one frame.
    ASSERT_NE(wordAt(intact, delimiter - 1), 0xFFFFFFFFu);
    ASSERT_EQ(decodeCapturing(decoder, intact).frames.size(), 1u);

    // An extra word after block 0's data: the next header finds no delimiter.
    auto extraWord = intact;
    // Inserting four bytes at the delimiter's byte offset pushes it one word later. The header of
    // position 1, block 9, then finds no delimiter, and the field gives no frame.
    extraWord.insert(extraWord.begin() + static_cast<long>(delimiter * 4), {0x00, 0x11, 0x22, 0x33});
    Outcome out = decodeCapturing(decoder, extraWord);
    EXPECT_TRUE(out.frames.empty());
    EXPECT_EQ(out.stderrText, "MISSING_DELIMITER error in mallat block 9\n" + failedLine(extraWord.size()));

    // Data for only half the levels: the modeller reads the padding (sixteen 1-bits decode as entry
    // 0, a level of -1) and runs into the delimiter. Resynchronising skips one block, so the last
    // position finds the end of the field.
    const auto levels = firstBlockLevels(59);
    htable coding(false);
    const auto shortData = tarn::test::buildField([&](int p, Adv601Stream& stream) {
        if (p != 0)
            return false;
        // Only position 0 gets coded data, with half of its 25,920 levels. err stays 0 only if the
        // coder accepts them.
        stream.write_block_header(6, 1, 1.0f, 1);
        coding.switch_htable(1, 0);
        uint32_t err = 0;
        model_block(1, levels.data(), static_cast<uint32_t>(levels.size() / 2), stream, coding, err);
        return err == 0;
    });
    out = decodeCapturing(decoder, shortData);
    EXPECT_TRUE(out.frames.empty());
    EXPECT_EQ(out.stderrText, "UNEXPECTED_DELIMITER error in mallat block 6\n"
                              "UNEXPECTED_EOF error in mallat block 3\n"
                              "error while decoding in WaveletDecoder::decode "
                                  + failedLine(shortData.size()));
}

TEST(DecoderWavelet, ModellerErrorsAreReportedPerBlock)
{
    const htable coding(false);
    auto putSymbol = [&](Adv601Stream& stream, int table, uint8_t symbol) {
        // Writes the code of a symbol, looked up by symbol index in the given coding table.
        const HuffmanEntry& entry = coding.table(table).entries[symbol];
        stream.put_bits(entry.length, entry.code);
    };
    const auto field = tarn::test::buildField([&](int p, Adv601Stream& stream) {
        if (p == 0) {  // model 0: six runs of 4372 zeros pass the 25,920 levels of the block
            stream.write_block_header(6, 0, 1.0f, 0);
            for (int i = 0; i < 6; ++i) {
                putSymbol(stream, 0, 0x04);
                // Symbol 0x04 with 12 extra bits of 4095 is a run of 277 + 4095 = 4372 zeros. Six
                // such runs reach 26,232, past the 25,920 levels.
                stream.put_bits(12, 4095);
            }
            return true;
        }
        if (p == 41) {  // model 1 luma: a level of 1, then symbol 0xFD, which has no meaning
            stream.write_block_header(3, 1, 1.0f, 0);
            putSymbol(stream, 1, 0x21);
            putSymbol(stream, 1, 0xFD);
            return true;
        }
        return false;
    });
    DecoderWavelet decoder(WAVELET_PAL);
    decoder.init();
    // Both bad positions get their own line: position 0 as block 6 and position 41 as block 3.
    const Outcome out = decodeCapturing(decoder, field);
    EXPECT_TRUE(out.frames.empty());
    // A failure at the last position also ends the field without a picture.
    EXPECT_EQ(out.stderrText, "MODELLER_ERROR error in mallat block 6\n"
                              "MODELLER_ERROR error in mallat block 3\n"
                              "error while decoding in WaveletDecoder::decode "
                                  + failedLine(field.size()));
}

// Encodes a generated picture at each field height with quantiser 1.0 and decodes it with the
// matching kind. The luma must come back with a PSNR of at least 35 dB, which is also recorded as
// a test property.
TEST(DecoderWavelet, RoundTripOfNaturalPictures)
{
    for (uint32_t height : {288u, 243u}) {
        const CodecKind kind = height == 288 ? WAVELET_PAL : WAVELET_NTSC;
        const auto picture = make_sample_picture(720, height);
        WaveletEncoder encoder(720, height);
        WaveletEncoderOptions options;
        options.quantiser = 1.0f;
        const auto field = encoder.encode(picture.y.data(), 720, picture.u.data(), picture.chromaWidth(),
                                          picture.v.data(), picture.chromaWidth(), options);
        DecoderWavelet decoder(kind);
        decoder.init();
        const Outcome out = decodeCapturing(decoder, field);
        EXPECT_EQ(out.stderrText, "");
        ASSERT_EQ(out.frames.size(), 1u);
        const double psnr = luma_psnr(picture.y.data(), out.frames[0]->plane(0).data->data(), 720, height);
        EXPECT_GE(psnr, 35.0) << "height " << height;
        RecordProperty("psnr_" + std::to_string(height), std::to_string(psnr));
    }
}

TEST(DecoderWavelet, FactoryMakesTheWaveletBackEnd)
{
    for (CodecKind kind : {WAVELET_PAL, WAVELET_NTSC}) {
        // The factory's decoder decodes here without a call to init, while an uninitialised
        // DecoderWavelet prints an error, so the factory returns one that is ready to decode.
        auto codec = createCodecDecoder(kind, false);
        EXPECT_EQ(codec->kind(), kind);
        testing::internal::CaptureStderr();
        auto frames = codec->decode(unitOf(smallestField(), kind));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0]->height(), kind == WAVELET_PAL ? 288u : 243u);
        EXPECT_EQ(codec->supportedOutputFormats(), std::vector<DecodedPixelFormat>{PixelYUV420P});
    }
}

}  // namespace
