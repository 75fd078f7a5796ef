/*
 * Codes a block of levels as Huffman symbols plus extra bits, the mirror of demodel_block.
 * model_block gathers zeros into a pending run and flushes it before each non-zero level and at
 * the end. It codes each level with encode_bipolar_value (model 0) or encodeModel1Level (model 1).
 * putSymbol indexes entries by symbol value, so the tables must be built for coding.
 */
#include <cstdio>
#include <cstdlib>

#include "codecs/wavelet/adv601_stream.h"
#include "codecs/wavelet/htable.h"
#include "codecs/wavelet/modeller.h"

namespace tarncodecs::_private {
namespace {

// A pending run is flushed once it reaches this length, so 70000 zeros go out as runs of 65535 and
// 4465; the model 1 escapes reach that far, and model 0 splits further.
constexpr uint32_t kMaxPendingRun = 65535;

inline void putSymbol(Adv601Stream& stream, const HuffmanTable& table, uint8_t symbol)
{
    const HuffmanEntry& entry = table.entries[symbol];
    stream.put_bits(entry.length, entry.code);
}

void emitRunModel0(uint32_t run, Adv601Stream& stream, const HuffmanTable& table)
{
    while (run > 0) {
        // Model 0 runs top out at 4372 (0x04 with 12 bits above 277), so longer runs go out in
        // pieces: 5000 zeros become 4372 and 628, the second as 0x04 with extra value 351.
        const uint32_t part = run > 4372 ? 4372 : run;
        if (part <= 4) {
            putSymbol(stream, table, static_cast<uint8_t>(0xFB + part));
        } else if (part <= 20) {
            putSymbol(stream, table, 0x02);
            stream.put_bits(4, part - 5);
        } else if (part <= 276) {
            putSymbol(stream, table, 0x03);
            stream.put_bits(8, part - 21);
        } else {
            putSymbol(stream, table, 0x04);
            stream.put_bits(12, part - 277);
        }
        run -= part;
    }
}

void emitRunModel1(uint32_t run, Adv601Stream& stream, const HuffmanTable& table)
{
    // Escapes 0xFA (runs 60..61) down to 0xEF (18490..65535): extra bits and base.
    static constexpr struct {
        uint8_t symbol;
        uint32_t bits;
        uint32_t base;
    } kEscapes[12] = {{0xFA, 1, 59},    {0xF9, 2, 61},    {0xF8, 3, 65},    {0xF7, 4, 73},
                      {0xF6, 5, 89},    {0xF5, 6, 121},   {0xF4, 7, 185},   {0xF3, 8, 313},
                      {0xF2, 9, 569},   {0xF1, 10, 1081}, {0xF0, 14, 2105}, {0xEF, 16, 18489}};
    if (run == 0)
        return;
    if (run <= 59) {
        putSymbol(stream, table, static_cast<uint8_t>(0x40 + run));
        return;
    }
    for (const auto& escape : kEscapes) {
        // Row k covers runs base + 1 .. base + 2^bits; run 62 is too long for 0xFA (up to 61) and
        // goes out as 0xF9 with extra value 0. Runs from model_block stay at or below 65535,
        // inside the reach of 0xEF.
        if (run <= escape.base + (1u << escape.bits)) {
            putSymbol(stream, table, escape.symbol);
            stream.put_bits(escape.bits, run - escape.base - 1);
            return;
        }
    }
}

bool encodeModel1Level(int level, Adv601Stream& stream, const HuffmanTable& table)
{
    const int magnitude = std::abs(level);
    if (level == 0 || magnitude > 8736) {
        std::fprintf(stderr, "encode_bipolar_value() error\n");
        return false;
    }
    // level is non-zero here, so the symbol is never 0x20.
    if (magnitude <= 32) {
        putSymbol(stream, table, static_cast<uint8_t>(level + 32));
    } else if (magnitude <= 544) {
        putSymbol(stream, table, 0xFF);
        // Negative levels land in the upper half: -544 writes 512 and -33 writes 1023, the values
        // demodelModel1 maps back.
        stream.put_bits(10, static_cast<uint32_t>(level > 0 ? level - 33 : level + 1056));
    } else {
        putSymbol(stream, table, 0xFE);
        stream.put_bits(14, static_cast<uint32_t>(level > 0 ? level - 545 : level + 16928));
    }
    return true;
}

}  // namespace

bool encode_bipolar_value(int level, Adv601Stream& stream, const htable& tables)
{
    const HuffmanTable* table = tables.current_table();
    const int magnitude = std::abs(level);
    if (!table || level == 0 || magnitude > 35067) {
        std::fprintf(stderr, "encode_bipolar_value() error\n");
        return false;
    }
    // Rows of the escape table: symbol, extra bits, largest magnitude M, magnitude below the row B.
    static constexpr struct {
        uint8_t symbol;
        uint32_t bits;
        int high;
        int below;
    } kRows[3] = {{0x00, 8, 251, 123}, {0x01, 12, 2299, 251}, {0x80, 16, 35067, 2299}};
    // Direct symbols are level + 128, giving 0x05..0xFB without 0x80.
    if (magnitude <= 123) {
        putSymbol(stream, *table, static_cast<uint8_t>(level + 128));
        return true;
    }
    // The first row whose M covers the magnitude is used. Level 300 takes the 12-bit row and
    // writes 300 - 251 - 1 = 48; level -300 writes -300 + 2048 + 2299 = 4047, which the decoder
    // turns back as 4047 - 2048 - 2299.
    for (const auto& row : kRows) {
        if (magnitude > row.high)
            continue;
        const int half = 1 << (row.bits - 1);
        const int v = level > 0 ? level - row.below - 1 : level + half + row.high;
        putSymbol(stream, *table, row.symbol);
        stream.put_bits(row.bits, static_cast<uint32_t>(v));
        return true;
    }
    return false;
}

void model_block(uint32_t model, const int16_t* levels, uint32_t count, Adv601Stream& stream,
                 const htable& tables, uint32_t& err)
{
    err = WAVELET_OK;
    const HuffmanTable* table = tables.current_table();
    if (model > 1 || !table) {
        std::fprintf(stderr, "model_block error: model = %d\n", static_cast<int>(model));
        err = MODELLER_ERROR;
        return;
    }
    auto emitRun = [&](uint32_t run) {
        if (model == 0)
            emitRunModel0(run, stream, *table);
        else
            emitRunModel1(run, stream, *table);
    };
    uint32_t pending = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const int level = levels[i];
        if (level == 0) {
            // Flushing before the increment keeps pending at or below kMaxPendingRun.
            if (pending == kMaxPendingRun) {
                emitRun(pending);
                pending = 0;
            }
            ++pending;
            continue;
        }
        // A pending run of 0 emits nothing in either model.
        emitRun(pending);
        pending = 0;
        const bool written = model == 0 ? encode_bipolar_value(level, stream, tables)
                                        : encodeModel1Level(level, stream, *table);
        // Symbols already written for this block stay in the stream.
        if (!written) {
            err = MODELLER_ERROR;
            return;
        }
    }
    // Trailing zeros are written as a final run, so the decoder can fill all count levels.
    emitRun(pending);
}

}  // namespace tarncodecs::_private
