// Code tables, symbol decoding of both models and the coding side's round trip.

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "codecs/wavelet/adv601_stream.h"
#include "codecs/wavelet/htable.h"
#include "codecs/wavelet/modeller.h"

namespace {

using namespace tarncodecs::_private;

// Checks each of the three tables: counts of 256, 138 and 138, distinct symbols, and codes that
// fill the 16-bit space but for one window.
TEST(Htable, CodesFillTheSpaceExceptAllOnes)
{
    const htable tables(true);
    const uint32_t expectedCounts[3] = {256, 138, 138};
    for (int t = 0; t < 3; ++t) {
        const HuffmanTable& table = tables.table(t);
        ASSERT_EQ(table.count, expectedCounts[t]);
        uint64_t space = 0;
        std::set<int> symbols;
        for (uint32_t i = 0; i < table.count; ++i) {
            // A code of length L covers 2^(16 - L) of the 65,536 sixteen-bit windows, so the 2-bit
            // code of table 0 alone covers 16,384. A sum of 65,535 leaves exactly the all-ones
            // window with no code.
            space += uint64_t{1} << (16 - table.entries[i].length);
            symbols.insert(table.entries[i].symbol);
        }
        EXPECT_EQ(space, 65535u) << "table " << t;
        EXPECT_EQ(symbols.size(), table.count) << "table " << t;
        // Every window resolves to the entry whose code prefixes it; sixteen 1-bits keep entry 0.
        const uint8_t* lookup = tables.lookup(t);
        // Samples every 97th window. The entry the lookup gives must have a code whose L bits
        // equal the window's leading L bits.
        for (uint32_t w = 0; w < 65535; w += 97) {
            const HuffmanEntry& e = table.entries[lookup[w]];
            ASSERT_EQ(w >> (16 - e.length), static_cast<uint32_t>(e.code >> (16 - e.length))) << w;
        }
        // The one window that no code covers maps to entry 0.
        EXPECT_EQ(lookup[65535], 0);
    }
    // Table 0 starts with the 2-bit code 00 for symbol 7F (level -1).
    EXPECT_EQ(tables.table(0).entries[0].symbol, 0x7F);
    EXPECT_EQ(tables.table(0).entries[0].length, 2);
    EXPECT_EQ(tables.table(0).entries[0].code, 0);
}

// Model 0 takes table 0 whatever the component (checked with 2). Model 1 takes table 1 for
// component 0 and table 2 for component 1. Any other model prints an error and leaves no current
// table.
TEST(Htable, SwitchSelectsByModelAndComponent)
{
    htable tables(true);
    tables.switch_htable(0, 2);
    EXPECT_EQ(tables.current_table(), &tables.table(0));
    tables.switch_htable(1, 0);
    EXPECT_EQ(tables.current_table(), &tables.table(1));
    tables.switch_htable(1, 1);
    EXPECT_EQ(tables.current_table(), &tables.table(2));
    testing::internal::CaptureStderr();
    tables.switch_htable(2, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "switch_htable error: model = 2\n");
    EXPECT_EQ(tables.current_table(), nullptr);
}

// Writes symbols (and extra bits) with the coding tables, then decodes `count` levels.
class ModellerTest : public testing::Test {
protected:
    // One piece of input: a symbol index into the current coding table, then, if bits is not 0,
    // that many extra bits holding value.
    struct Piece {
        int symbol;  // -1: extra bits only
        uint32_t bits;
        uint32_t value;
    };

    // Writes the pieces into at most 1024 words with the coding tables, flushes the part-filled
    // word and lets the reader see only the words written. Levels start as 12345 and err as 99, so
    // untouched levels and an unset error both show.
    uint32_t decode(uint32_t model, uint32_t component, const std::vector<Piece>& pieces, uint32_t count,
                    std::vector<int16_t>& levels)
    {
        bytes.assign(4096, 0);
        Adv601Stream writer;
        writer.set_buffer(bytes.data(), 0, 1024);
        coding.switch_htable(model, component);
        for (const Piece& p : pieces) {
            if (p.symbol >= 0) {
                const HuffmanEntry& e = coding.current_table()->entries[p.symbol];
                writer.put_bits(e.length, e.code);
            }
            if (p.bits)
                writer.put_bits(p.bits, p.value);
        }
        writer.flush_bits();
        Adv601Stream reader;
        reader.set_buffer(bytes.data(), 0, writer.word_index());
        decoding.switch_htable(model, component);
        levels.assign(count, 12345);
        uint32_t err = 99;
        demodel_block(model, levels.data(), count, reader, decoding, err);
        return err;
    }

    std::vector<uint8_t> bytes;
    htable coding{false};
    htable decoding{true};
};

// In model 0, 0x7F is -1, 0x05 and 0xFB are -123 and 123, and 0x02 with 4 extra bits v is a run of
// 5 + v zeros. Symbols 0x00, 0x01 and 0x80 take 8, 12 and 16 extra bits. The lower half of values
// counts up from 124, 252 or 2300, and the upper half mirrors them as negatives; for example 128
// with 8 bits gives -(124 + 255 - 128) = -251.
TEST_F(ModellerTest, Model0Symbols)
{
    struct Case {
        std::vector<Piece> pieces;
        std::vector<int16_t> levels;
    };
    const std::vector<int16_t> zeros5(5, 0), zeros20(20, 0);
    const Case cases[] = {
        {{{0x7F, 0, 0}, {0x7F, 0, 0}}, {-1, -1}},
        {{{0x05, 0, 0}, {0xFB, 0, 0}}, {-123, 123}},
        {{{0x02, 4, 0}}, zeros5},
        {{{0x02, 4, 15}}, zeros20},
        {{{0xFE, 0, 0}, {0x81, 0, 0}}, {0, 0, 0, 1}},
        {{{0x00, 8, 0}, {0x00, 8, 127}, {0x00, 8, 128}, {0x00, 8, 255}}, {124, 251, -251, -124}},
        {{{0x01, 12, 0}, {0x01, 12, 2047}, {0x01, 12, 2048}, {0x01, 12, 4095}}, {252, 2299, -2299, -252}},
        {{{0x80, 16, 0}, {0x80, 16, 30467}, {0x80, 16, 32767}, {0x80, 16, 32768}, {0x80, 16, 65535}},
         // 35067 and -35067 wrap modulo 65,536
         {2300, 32767, static_cast<int16_t>(-30469), static_cast<int16_t>(30469), -2300}},
    };
    for (const Case& c : cases) {
        std::vector<int16_t> levels;
        EXPECT_EQ(decode(0, 0, c.pieces, static_cast<uint32_t>(c.levels.size()), levels), 0u);
        EXPECT_EQ(levels, c.levels);
    }
    // Long runs: 21 + 255 and 277 + 4095.
    std::vector<int16_t> levels;
    EXPECT_EQ(decode(0, 0, {{0x03, 8, 255}, {0x04, 12, 4095}}, 276 + 4372, levels), 0u);
    EXPECT_EQ(std::count(levels.begin(), levels.end(), 0), 276 + 4372);
}

TEST_F(ModellerTest, Model0RunPastTheEndFails)
{
    std::vector<int16_t> levels;
    // 0x81 stores 1, then 0xFF asks for a run longer than the 2 levels left. The run is refused
    // before any zero is written, so levels[1] keeps its fill.
    EXPECT_EQ(decode(0, 0, {{0x81, 0, 0}, {0xFF, 0, 0}}, 3, levels), static_cast<uint32_t>(MODELLER_ERROR));
    EXPECT_EQ(levels[0], 1);
    EXPECT_EQ(levels[1], 12345) << "no level stored beyond the block";
}

TEST_F(ModellerTest, Model1Symbols)
{
    struct Case {
        uint32_t component;
        std::vector<Piece> pieces;
        std::vector<int16_t> levels;
    };
    // In model 1, 0x00, 0x1F, 0x21 and 0x40 give s - 0x20 (-32, -1, 1, 32), and 0x41 is one zero.
    // 0xFF and 0xFE take 10 and 14 extra bits and count up from 33 and 545, so 545 + 8191 = 8736
    // is the largest. 0xFA with extra bit 1 is a run of 61, which puts level 1 at index 61.
    const Case cases[] = {
        {0, {{0x00, 0, 0}, {0x1F, 0, 0}, {0x21, 0, 0}, {0x40, 0, 0}}, {-32, -1, 1, 32}},
        {1, {{0x41, 0, 0}, {0x22, 0, 0}}, {0, 2}},
        {2, {{0xFF, 10, 0}, {0xFF, 10, 511}, {0xFF, 10, 512}, {0xFF, 10, 1023}}, {33, 544, -544, -33}},
        {0, {{0xFE, 14, 0}, {0xFE, 14, 8191}, {0xFE, 14, 8192}, {0xFE, 14, 16383}}, {545, 8736, -8736, -545}},
        {0, {{0xFA, 1, 1}, {0x21, 0, 0}}, [] { std::vector<int16_t> l(62, 0); l[61] = 1; return l; }()},
        {0, {{0x7B, 0, 0}}, std::vector<int16_t>(10, 0)},  // a direct run may pass the end
        {0, {{0x7B, 0, 0}}, std::vector<int16_t>(59, 0)},
    };
    for (const Case& c : cases) {
        std::vector<int16_t> levels;
        EXPECT_EQ(decode(1, c.component, c.pieces, static_cast<uint32_t>(c.levels.size()), levels), 0u);
        EXPECT_EQ(levels, c.levels);
    }
    // Every run escape at its smallest and largest run.
    const struct {
        uint8_t symbol;
        uint32_t bits, low, high;
    } escapes[] = {{0xFA, 1, 60, 61},      {0xF9, 2, 62, 65},     {0xF8, 3, 66, 73},       {0xF7, 4, 74, 89},
                   {0xF6, 5, 90, 121},     {0xF5, 6, 122, 185},   {0xF4, 7, 186, 313},     {0xF3, 8, 314, 569},
                   {0xF2, 9, 570, 1081},   {0xF1, 10, 1082, 2105}, {0xF0, 14, 2106, 18489}, {0xEF, 16, 18490, 65535}};
    // An escape's run is its low end plus its extra bits, and each range starts just after the
    // previous one ends. For example, 0xF9 with 2 bits covers 62 to 65, and 0xF0 with 14 bits
    // covers 2106 to 2106 + 16,383 = 18,489. Both ends of each range must decode to exactly that
    // many zeros.
    for (const auto& e : escapes) {
        for (uint32_t run : {e.low, e.high}) {
            std::vector<int16_t> levels;
            EXPECT_EQ(decode(1, 0, {{e.symbol, e.bits, run - e.low}}, run, levels), 0u) << int(e.symbol);
            EXPECT_EQ(static_cast<uint32_t>(std::count(levels.begin(), levels.end(), 0)), run);
        }
    }
}

TEST_F(ModellerTest, Model1Errors)
{
    struct Case {
        std::vector<Piece> pieces;
        uint32_t count;
    };
    const Case cases[] = {
        {{{0xFD, 0, 0}}, 4},             // no meaning (0x20 and 0x7C..0xEE have no code at all)
        {{{0xFA, 1, 1}}, 60},            // escaped run of 61 past 60
        {{{0xEF, 16, 47046}}, 70000},    // (18490 + 47046) mod 65536 = 0
    };
    for (const Case& c : cases) {
        // Each case must fail with the tables of component 0 and with those of component 1.
        for (uint32_t component : {0u, 1u}) {
            std::vector<int16_t> levels;
            EXPECT_EQ(decode(1, component, c.pieces, c.count, levels), static_cast<uint32_t>(MODELLER_ERROR));
        }
    }
    std::vector<int16_t> levels;
    testing::internal::CaptureStderr();
    // Model 3 reaches switch_htable twice, once for each table in decode, before demodel_block
    // reports it.
    EXPECT_EQ(decode(3, 0, {}, 1, levels), static_cast<uint32_t>(MODELLER_ERROR));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "switch_htable error: model = 3\nswitch_htable error: model = 3\ndemodel_block error: model = 3\n");
}

// Random blocks that reach every symbol class (small levels, each escape range, short and long runs)
// code and decode back exactly, with both models and every table.
TEST(Modeller, RandomBlocksRoundTrip)
{
    // A fixed seed makes each run draw the same blocks.
    std::mt19937 random(20261212);
    htable coding(false);
    htable decoding(true);
    for (uint32_t model : {0u, 1u}) {
        for (uint32_t component : {0u, 1u, 2u}) {
            for (int trial = 0; trial < 4; ++trial) {
                // The largest magnitude per model: 32767 for model 0 and 8736, the top of 0xFE's
                // range, for model 1.
                const int maxLevel = model == 0 ? 32767 : 8736;
                std::vector<int16_t> levels;
                while (levels.size() < 120000) {
                    const int kind = static_cast<int>(random() % 6);
                    if (kind == 0) {  // a zero run of any length class
                        const uint32_t lengths[] = {1, 4, 19, 59, 60, 200, 2000, 5000, 20000, 70000};
                        // Base lengths plus 0 to 2 land on and around class edges such as 59, 60
                        // and 61.
                        const uint32_t run = lengths[random() % 10] + random() % 3;
                        // A run is cut so a block never passes 130,000 levels; the loop stops once
                        // it holds 120,000 or more.
                        levels.insert(levels.end(), std::min<size_t>(run, 130000 - levels.size()), 0);
                    } else {
                        const int ranges[] = {32, 123, 544, 2299, maxLevel};
                        const int limit = ranges[random() % 5];
                        int level = 1 + static_cast<int>(random() % static_cast<uint32_t>(limit));
                        levels.push_back(static_cast<int16_t>(random() % 2 ? level : -level));
                    }
                }
                const uint32_t count = static_cast<uint32_t>(levels.size());
                std::vector<uint8_t> bytes((count + 16) * 4, 0);
                Adv601Stream writer;
                writer.set_buffer(bytes.data(), 0, count + 16);
                coding.switch_htable(model, component);
                uint32_t err = 99;
                model_block(model, levels.data(), count, writer, coding, err);
                ASSERT_EQ(err, 0u);
                writer.flush_bits();
                Adv601Stream reader;
                reader.set_buffer(bytes.data(), 0, writer.word_index());
                decoding.switch_htable(model, component);
                // Decoded levels start at 7, so a level the decoder skips cannot pass as a coded
                // zero.
                std::vector<int16_t> decoded(count, 7);
                demodel_block(model, decoded.data(), count, reader, decoding, err);
                ASSERT_EQ(err, 0u) << "model " << model << " component " << component;
                ASSERT_EQ(decoded, levels) << "model " << model << " component " << component;
            }
        }
    }
}

// 8737 is one past model 1's largest magnitude, and 35068 is one past model 0's, 2300 + 32767 =
// 35067. Both print encode_bipolar_value's error, while model 4 is refused by model_block itself.
TEST(Modeller, CodingSideRejectsWhatItCannotCode)
{
    htable coding(false);
    std::vector<uint8_t> bytes(64, 0);
    Adv601Stream writer;
    writer.set_buffer(bytes.data(), 0, 16);
    coding.switch_htable(1, 0);
    const int16_t tooLarge[] = {8737};
    uint32_t err = 0;
    testing::internal::CaptureStderr();
    model_block(1, tooLarge, 1, writer, coding, err);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "encode_bipolar_value() error\n");
    EXPECT_EQ(err, static_cast<uint32_t>(MODELLER_ERROR));
    testing::internal::CaptureStderr();
    model_block(4, tooLarge, 1, writer, coding, err);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "model_block error: model = 4\n");
    EXPECT_EQ(err, static_cast<uint32_t>(MODELLER_ERROR));
    coding.switch_htable(0, 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(encode_bipolar_value(35068, writer, coding));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "encode_bipolar_value() error\n");
}

}  // namespace
