// The field reader and writer: bit order, delimiters, headers and their error codes.

#include <gtest/gtest.h>

#include "codecs/wavelet/adv601_stream.h"
#include "wavelet_test_fields.h"

namespace {

using namespace tarncodecs::_private;
using tarn::test::smallestField;
using tarn::test::wordsToBytes;

// Holds the little-endian bytes of the given words beside a stream that reads them; bytes is
// declared first, so it exists before the constructor body hands its pointer to the stream, and it
// lives as long as the stream does.
struct Reader {
    explicit Reader(std::vector<uint32_t> words) : bytes(wordsToBytes(words))
    {
        // The count passed is in whole 32-bit words, so a tail of fewer than four bytes is never
        // read.
        stream.set_buffer(bytes.data(), 0, static_cast<uint32_t>(bytes.size() / 4));
    }
    std::vector<uint8_t> bytes;
    Adv601Stream stream;
};

// Reads of 4, 8, 16 and 8 bits take 36 bits in all; the last read joins the first word's low
// nibble 8 to the second word's high nibble 9, and bit_count then reports 28, which is 64 − 36.
TEST(Adv601Stream, ReadsMostSignificantBitFirstAcrossWords)
{
    Reader r({0x12345678, 0x9ABCDEF0});
    // Starts at 99 so the next check shows that get_bits itself stores 0 on success.
    uint32_t err = 99;
    EXPECT_EQ(r.stream.get_bits(4, err), 0x1u);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(r.stream.get_bits(8, err), 0x23u);
    EXPECT_EQ(r.stream.get_bits(16, err), 0x4567u);
    EXPECT_EQ(r.stream.get_bits(8, err), 0x89u);  // crosses into the second word
    EXPECT_EQ(r.stream.bit_count(), 28u);
    // After this skip, 4 + 12 = 16 of the second word's bits are used, so the next 16-bit read is
    // its low half.
    r.stream.skip_bits(12, err);
    EXPECT_EQ(r.stream.get_bits(16, err), 0xDEF0u);
    EXPECT_EQ(err, 0u);
    // The first read past the last word: UNEXPECTED_EOF, the missing word counts as 0.
    EXPECT_EQ(r.stream.get_bits(1, err), 0u);
    EXPECT_EQ(err, static_cast<uint32_t>(UNEXPECTED_EOF));
}

// Nine bytes make two whole words, and each word's first byte is its least significant, so AA BB
// CC DD reads as 0xDDCCBBAA.
TEST(Adv601Stream, ThirtyTwoBitReadsAndLittleEndianBytes)
{
    // Bytes 00 00 00 40 are the word 0x40000000.
    std::vector<uint8_t> bytes = {0x00, 0x00, 0x00, 0x40, 0xAA, 0xBB, 0xCC, 0xDD, 0x77};
    Adv601Stream stream;
    stream.set_buffer(bytes.data(), 0, static_cast<uint32_t>(bytes.size() / 4));  // trailing byte ignored
    uint32_t err = 0;
    EXPECT_EQ(stream.get_bits(32, err), 0x40000000u);
    EXPECT_EQ(stream.get_bits(32, err), 0xDDCCBBAAu);
    EXPECT_EQ(err, 0u);
    // The ninth byte lies outside the two words, so this read past them fails even though a byte
    // is there.
    stream.get_bits(8, err);
    EXPECT_EQ(err, static_cast<uint32_t>(UNEXPECTED_EOF));
}

TEST(Adv601Stream, DelimiterRules)
{
    struct Case {
        std::vector<uint32_t> words;
        bool delimiterAtZero;
    };
    // In these cases a delimiter is an all-ones word whose next word exists and is not all ones,
    // so in a run of all-ones words only the last one counts.
    const Case cases[] = {
        {{0xFFFFFFFF, 0x8F000000}, true},
        {{0xFFFFFFFF, 0xFFFFFFFF, 0x8F000000}, false},  // first of a run: data
        {{0xFFFFFFFF}, false},                          // nothing follows
        {{0xFFFFFFFE, 0x8F000000}, false},
    };
    for (const Case& c : cases) {
        Reader r(c.words);
        EXPECT_EQ(r.stream.is_delimiter(), c.delimiterAtZero) << c.words.size();
    }
    // While delimiters are checked, loading one is an error; the run's earlier words are data.
    Reader r({0x0000000F, 0xFFFFFFFF, 0xFFFFFFFF, 0x12345678});
    r.stream.set_check_delimiters(true);
    uint32_t err = 0;
    // err is not reset between reads, so 0 after two reads means neither read failed; the third
    // read loads word 2, the run's last all-ones word, which a non-all-ones word follows.
    r.stream.get_bits(32, err);
    r.stream.get_bits(32, err);
    EXPECT_EQ(err, 0u);
    r.stream.get_bits(32, err);
    EXPECT_EQ(err, static_cast<uint32_t>(UNEXPECTED_DELIMITER));
    // Without the check the same word is data.
    Reader unchecked({0xFFFFFFFF, 0x12345678});
    EXPECT_EQ(unchecked.stream.get_bits(32, err), 0xFFFFFFFFu);
    EXPECT_EQ(err, 0u);
    // skip_to_delimiter stops on the delimiter, or at the end when there is none.
    Reader skipping({0x1, 0xFFFFFFFF, 0xFFFFFFFF, 0x2, 0x3});
    // Words 1 and 2 are both all ones; the stream stops on word 2, the delimiter itself, not past
    // it, and passes over word 1 as data.
    skipping.stream.skip_to_delimiter();
    EXPECT_EQ(skipping.stream.word_index(), 2u);
    Reader none({0x1, 0x2, 0xFFFFFFFF});
    none.stream.skip_to_delimiter();
    // Here the only all-ones word is the last word, so it is no delimiter and the index ends at
    // the word count, 3.
    EXPECT_EQ(none.stream.word_index(), 3u);
}

// After a successful read, word_index is 5, so the delimiter, the header word and the three words
// after it are consumed.
TEST(Adv601Stream, FrameHeader)
{
    struct Case {
        std::vector<uint32_t> words;
        bool ok;
        uint32_t field;
        uint32_t err;
    };
    // Except when the input runs out, failures return false with err set to 0: a word 0 that is
    // not all ones, two all-ones words (the delimiter is then word 1), and header words 0x42000000
    // or 0x40010000, unlike 0x41001234, whose extra bit 24 gives field 1.
    const Case cases[] = {
        {{0xFFFFFFFF, 0x40000000, 0, 0, 0, 0x8F000000}, true, 0, 0},
        {{0xFFFFFFFF, 0x41001234, 0, 0, 0, 0x8F000000}, true, 1, 0},  // low 16 bits not interpreted
        {{0x7FFFFFFF, 0x40000000, 0, 0, 0, 0x8F000000}, false, 0, 0},
        {{0xFFFFFFFF, 0xFFFFFFFF, 0x40000000, 0, 0, 0}, false, 0, 0},
        {{0xFFFFFFFF, 0x42000000, 0, 0, 0, 0}, false, 0, 0},
        {{0xFFFFFFFF, 0x40010000, 0, 0, 0, 0}, false, 0, 0},
        {{}, false, 0, UNEXPECTED_EOF},
    };
    for (const Case& c : cases) {
        Reader r(c.words);
        // Both outputs start at values that no case expects, so the checks show that
        // read_frame_header writes them.
        uint32_t field = 7;
        uint32_t err = 99;
        EXPECT_EQ(r.stream.read_frame_header(field, err), c.ok) << c.words.size();
        EXPECT_EQ(err, c.err);
        if (c.ok) {
            EXPECT_EQ(field, c.field);
            EXPECT_EQ(r.stream.word_index(), 5u);
        }
    }
}

TEST(Adv601Stream, BlockHeaders)
{
    struct Case {
        uint32_t word;
        bool ok;
        uint8_t model;
        uint32_t empty, flag, err;
        float binWidth;
    };
    // The top byte picks model and flag: 0x81 gives model 0 flag 1, 0x82 model 0 flag 0, 0x83
    // model 1 flag 1, 0x84 model 1 flag 0; bits 23 to 8 hold the bin width in units of 1/256, so
    // 0xFFFF gives 65535 / 256 = 255.99609375; 0x8F marks an empty block and 0x85 is rejected.
    const Case cases[] = {
        {0x81010000, true, 0, 0, 1, 0, 1.0f},
        {0x82000100, true, 0, 0, 0, 0, 0.00390625f},
        {0x83FFFF00, true, 1, 0, 1, 0, 255.99609375f},
        {0x84020000, true, 1, 0, 0, 0, 2.0f},
        {0x8F000000, true, 210, 1, 0, 0, 0.0f},
        {0x85000000, false, 0, 0, 0, BAD_BLOCK_ERROR, 0.0f},
    };
    for (const Case& c : cases) {
        // Each word is read twice: once as the first header, which needs no delimiter before it,
        // and once after the all-ones word, as a later header that must follow its delimiter.
        Reader r({c.word, 0xFFFFFFFF, c.word});
        r.stream.set_check_delimiters(true);
        for (bool first : {true, false}) {
            if (!first)
                r.stream.skip_to_delimiter();
            uint8_t model = 0;
            float binWidth = -1;
            uint32_t empty = 0, flag = 0, err = 99;
            EXPECT_EQ(r.stream.read_block_header(first, model, binWidth, empty, flag, err), c.ok);
            EXPECT_EQ(err, c.err);
            // A rejected header ends the case, so the second pass is not tried.
            if (!c.ok)
                break;
            EXPECT_EQ(model, c.model);
            EXPECT_EQ(empty, c.empty);
            EXPECT_EQ(flag, c.flag);
            EXPECT_EQ(binWidth, c.binWidth);
        }
    }
    // A later header without its delimiter; a header read at the end.
    Reader r({0x8F000000, 0x8F000000});
    uint8_t model;
    float binWidth;
    uint32_t empty = 0, flag = 0, err = 0;
    // The first header needs no delimiter, but the second 0x8F000000 follows it directly, so
    // reading it as a later header reports MISSING_DELIMITER.
    EXPECT_TRUE(r.stream.read_block_header(true, model, binWidth, empty, flag, err));
    EXPECT_FALSE(r.stream.read_block_header(false, model, binWidth, empty, flag, err));
    EXPECT_EQ(err, static_cast<uint32_t>(MISSING_DELIMITER));
    Reader end({0xFFFFFFFF});
    // Skipping the only word leaves the stream at its end before the header read.
    end.stream.skip_bits(32, err);
    EXPECT_FALSE(end.stream.read_block_header(false, model, binWidth, empty, flag, err));
    EXPECT_EQ(err, static_cast<uint32_t>(UNEXPECTED_EOF));
}

TEST(Adv601Stream, WriterProducesTheSmallestField)
{
    // 400 zeroed words are more than the 88 this field needs; the bytes are cut to word_index
    // afterwards, so only written words are compared.
    std::vector<uint8_t> bytes(400 * 4, 0);
    Adv601Stream stream;
    stream.set_buffer(bytes.data(), 0, 400);
    stream.write_frame_header(0);
    for (int p = 0; p < 42; ++p)
        stream.write_empty_block();
    EXPECT_EQ(stream.blocks_written(), 42u);
    // flush_bits writes out the last, partly filled word.
    stream.flush_bits();
    // The empty-block words are padded with 1-bits: 8F 0000 FF.
    std::vector<uint8_t> expected = smallestField();
    // The expected field is smallestField with its 42 block words at indices 5, 7, … 87 replaced:
    // the first block follows the frame header directly, and each later block follows a delimiter
    // at the even index before it.
    for (size_t w = 5; w < 88; w += 2)
        tarn::test::setWordAt(expected, w, 0x8F0000FF);
    bytes.resize(stream.word_index() * 4);
    EXPECT_EQ(bytes, expected);
}

TEST(Adv601Stream, WriterBlockHeadersAndBinWidths)
{
    struct Case {
        uint32_t model, count;
        float binWidth;
        uint32_t word;
    };
    // The bin width is stored as binWidth × 256, rounded, in bits 23 to 8, so 2.5 gives 640 =
    // 0x0280; a nonzero count gives its model's 0x81 or 0x83 code, and a zero count gives 0x82 or
    // 0x84.
    const Case cases[] = {
        {0, 1, 1.0f, 0x81010000}, {0, 0, 0.00390625f, 0x82000100}, {1, 5, 2.5f, 0x83028000},
        {1, 0, 0.001f, 0x84000000},  // 0.256 + 0.5 truncates to 0
        {1, 0, 0.002f, 0x84000100},  // 0.512 + 0.5 rounds up to 1
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(8, 0);
        Adv601Stream stream;
        stream.set_buffer(bytes.data(), 0, 2);
        stream.write_block_header(9, c.model, c.binWidth, c.count);
        EXPECT_EQ(stream.current_block(), 9u);
        // Eight zero bits complete the word after the header, so the word lands in the buffer with
        // a zero low byte.
        stream.put_bits(8, 0);
        EXPECT_EQ(tarn::test::wordAt(bytes, 0), c.word);
    }
    EXPECT_EQ(Adv601Stream::bin_width_field(-1.0f), 0xFF00u);  // -256 + 0.5 - 1 truncates to -256
}

}  // namespace
