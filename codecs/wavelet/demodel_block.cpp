/*
 * Turns a block of Huffman-coded symbols back into `count` 16-bit levels, with zero runs expanded
 * in place. demodel_block checks the model and the table selection made earlier by
 * htable::switch_htable, then hands the stream to the model 0 or model 1 loop. Both loops read one
 * symbol at a time through readSymbol and take any extra bits straight from the stream. Errors
 * travel through the shared err reference, which each loop checks before storing, so a failed read
 * leaves only whole levels behind.
 */
#include "codecs/wavelet/modeller.h"

#include <cstdio>
#include <cstring>

#include "codecs/wavelet/adv601_stream.h"
#include "codecs/wavelet/htable.h"

namespace tarncodecs::_private {
namespace {

// One symbol: a 16-bit window into the lookup, then the code's length is consumed.
inline uint8_t readSymbol(Adv601Stream& stream, const uint8_t* lookup, const HuffmanTable& table,
                          uint32_t& err)
{
    // The shifted window indexes the lookup, whose byte is the index of the entry whose code
    // prefixes it; only that entry's length is consumed, so the bits after it stay for the next
    // symbol or extra field.
    const HuffmanEntry& entry = table.entries[lookup[stream.peek_window() >> 16]];
    stream.skip_bits(entry.length, err);
    return entry.symbol;
}

inline void storeZeros(int16_t* levels, uint32_t& p, uint32_t run)
{
    std::memset(levels + p, 0, sizeof(int16_t) * run);
    p += run;
}

// Level escapes of model 0: extra value v of n bits; the lower half codes B + 1 .. M, the upper half
// -M .. -(B + 1).
inline int16_t model0Escape(uint32_t v, uint32_t bits, int32_t high, int32_t below)
{
    // Worked example for the 8-bit row (B 123, M 251, half 128): v 0 gives 124, v 127 gives 251, v
    // 128 gives -251 and v 255 gives -124.
    const uint32_t half = 1u << (bits - 1);
    const int32_t level = v < half ? below + 1 + static_cast<int32_t>(v)
                                   : static_cast<int32_t>(v - half) - high;
    return static_cast<int16_t>(static_cast<uint16_t>(level));  // wraps above 32767
}

void demodelModel0(int16_t* levels, uint32_t count, Adv601Stream& stream, const uint8_t* lookup,
                   const HuffmanTable& table, uint32_t& err)
{
    uint32_t p = 0;
    while (p < count) {
        const uint8_t symbol = readSymbol(stream, lookup, table, err);
        if (err)
            return;
        // Direct levels are symbol minus 128: 0x05 gives -123, 0x7F gives -1, 0x81 gives 1 and
        // 0xFB gives 123; 0x80 would give 0 and is a level escape instead.
        if ((symbol >= 0x05 && symbol <= 0x7F) || (symbol >= 0x81 && symbol <= 0xFB)) {
            levels[p++] = static_cast<int16_t>(symbol - 128);
            continue;
        }
        uint32_t run = 0;
        if (symbol >= 0xFC) {
            // 0xFC..0xFF stand for runs of 1..4 zeros.
            run = symbol - 0xFBu;
        } else if (symbol >= 0x02 && symbol <= 0x04) {
            static constexpr uint32_t kBits[3] = {4, 8, 12};
            // The three run escapes cover 5..20, 21..276 and 277..4372 zeros; for example symbol
            // 0x03 with v 10 gives a run of 31.
            static constexpr uint32_t kBase[3] = {5, 21, 277};
            const uint32_t v = stream.get_bits(kBits[symbol - 2], err);
            if (err)
                return;
            run = kBase[symbol - 2] + v;
        } else {
            // 0x00, 0x01, 0x80: level escapes
            int16_t level;
            if (symbol == 0x00) {
                const uint32_t v = stream.get_bits(8, err);
                level = model0Escape(v, 8, 251, 123);
            } else if (symbol == 0x01) {
                const uint32_t v = stream.get_bits(12, err);
                level = model0Escape(v, 12, 2299, 251);
            } else {
                const uint32_t v = stream.get_bits(16, err);
                level = model0Escape(v, 16, 35067, 2299);
            }
            if (err)
                return;
            levels[p++] = level;
            continue;
        }
        // An over-long run is an error in model 0, whereas model 1 clamps its direct runs to the
        // block end.
        if (run > count - p) {
            err = MODELLER_ERROR;
            return;
        }
        storeZeros(levels, p, run);
    }
}

// Model 1 escaped zero runs, symbols 0xEF..0xFA: extra bits and base.
struct RunEscape {
    uint32_t bits;
    uint32_t base;
};
constexpr RunEscape kModel1Runs[12] = {
    {16, 18489}, {14, 2105}, {10, 1081}, {9, 569}, {8, 313}, {7, 185},
    {6, 121},    {5, 89},    {4, 73},    {3, 65},  {2, 61},  {1, 59},
};

void demodelModel1(int16_t* levels, uint32_t count, Adv601Stream& stream, const uint8_t* lookup,
                   const HuffmanTable& table, uint32_t& err)
{
    uint32_t p = 0;
    while (p < count) {
        const uint8_t symbol = readSymbol(stream, lookup, table, err);
        if (err)
            return;
        // Level symbols are symbol minus 32, so 0x00..0x40 give -32..32; 0x20 would give 0 and
        // falls through to the error branch.
        if (symbol <= 0x40 && symbol != 0x20) {
            levels[p++] = static_cast<int16_t>(symbol - 32);
        } else if (symbol >= 0x41 && symbol <= 0x7B) {
            // A direct run that reaches the end closes the block; zeros beyond it are dropped.
            uint32_t run = symbol - 64u;
            if (run > count - p)
                run = count - p;
            storeZeros(levels, p, run);
        } else if (symbol == 0xFF || symbol == 0xFE) {
            const bool small = symbol == 0xFF;
            const uint32_t v = stream.get_bits(small ? 10 : 14, err);
            if (err)
                return;
            // 0xFF covers magnitudes 33..544 (v 512 gives -544, v 1023 gives -33) and 0xFE covers
            // 545..8736 (v 8192 gives -8736, v 16383 gives -545).
            const int32_t level = small ? (v < 512 ? static_cast<int32_t>(v) + 33 : static_cast<int32_t>(v) - 1056)
                                        : (v < 8192 ? static_cast<int32_t>(v) + 545
                                                    : static_cast<int32_t>(v) - 16928);
            levels[p++] = static_cast<int16_t>(level);
        } else if (symbol >= 0xEF && symbol <= 0xFA) {
            const RunEscape& escape = kModel1Runs[symbol - 0xEF];
            const uint32_t v = stream.get_bits(escape.bits, err);
            if (err)
                return;
            // 0xFA gives 60 or 61; 0xEF with v 47045 gives 65535, while v 47046 sums to 65536,
            // masks to 0 and is rejected below.
            const uint32_t run = (escape.base + 1 + v) & 0xFFFFu;
            if (run == 0 || run > count - p) {
                err = MODELLER_ERROR;
                return;
            }
            storeZeros(levels, p, run);
        } else {
            // Reached by 0x20, 0x7C..0xEE and 0xFB..0xFD, which model 1 does not use.
            err = MODELLER_ERROR;
            return;
        }
    }
}

}  // namespace

void demodel_block(uint32_t model, int16_t* levels, uint32_t count, Adv601Stream& stream,
                   const htable& tables, uint32_t& err)
{
    err = WAVELET_OK;
    if (model > 1) {
        std::fprintf(stderr, "demodel_block error: model = %d\n", static_cast<int>(model));
        err = MODELLER_ERROR;
        return;
    }
    const HuffmanTable* table = tables.current_table();
    const uint8_t* lookup = tables.current_lookup();
    // Either pointer is null before any selection or after switch_htable met an unknown model;
    // symbol reads need both, the lookup to find an entry index and the table to hold that entry.
    if (!table || !lookup) {
        err = MODELLER_ERROR;
        return;
    }
    if (model == 0)
        demodelModel0(levels, count, stream, lookup, *table, err);
    else
        demodelModel1(levels, count, stream, lookup, *table, err);
}

}  // namespace tarncodecs::_private
