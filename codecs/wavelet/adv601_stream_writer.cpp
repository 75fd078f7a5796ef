/*
 * Writes the layout the reader parses. put_bits fills a left-aligned bit buffer, storeWord emits
 * each full word little-endian, flush_bits pads a partial word with 1-bits before every delimiter,
 * and the block counter decides whether a block needs a delimiter in front.
 */
#include "codecs/wavelet/adv601_stream.h"

#include <cmath>

namespace tarncodecs::_private {

void Adv601Stream::storeWord(uint32_t word)
{
    if (m_index < m_count) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        word = __builtin_bswap32(word);
#endif
        std::memcpy(m_words + 4u * static_cast<size_t>(m_index), &word, 4);
    }
    ++m_index;
    ++m_wordsWritten;
}

void Adv601Stream::put_bits(uint32_t n, uint32_t value)
{
    // The bit buffer collects bits left-aligned; m_bitCount of them are valid.
    value &= (1u << n) - 1u;
    const uint32_t room = 32 - m_bitCount;
    if (n < room) {
        m_bitBuffer |= value << (room - n);
        m_bitCount += n;
        return;
    }
    // Example: with 28 bits buffered and n = 8, room is 4 and rest is 4. The stored word gets the
    // value's top 4 bits, and the low 4 bits stay left-aligned in the buffer. When n equals room,
    // one word is stored and the buffer is emptied, which avoids a shift by 32.
    const uint32_t rest = n - room;  // bits that go into the next word
    storeWord(m_bitBuffer | (value >> rest));
    m_bitBuffer = rest == 0 ? 0u : value << (32 - rest);
    m_bitCount = rest;
}

void Adv601Stream::flush_bits()
{
    if (m_bitCount == 0)
        return;
    storeWord(m_bitBuffer | (0xFFFFFFFFu >> m_bitCount));
    m_bitBuffer = 0;
    m_bitCount = 0;
}

void Adv601Stream::write_delimiter()
{
    flush_bits();
    storeWord(kDelimiter);
}

void Adv601Stream::write_frame_header(uint32_t field)
{
    write_delimiter();
    put_bits(8, 0x40 + field);
    put_bits(8, m_streamId);
    put_bits(16, 0);
    m_index += 3;  // reserved words: left as the caller prepared them
    m_blocksWritten = 0;
}

uint32_t Adv601Stream::bin_width_field(float binWidth)
{
    // Example: 1.5 gives 384.5, which truncates to 384. −1.5 gives −384.5, which truncates to −384
    // and is stored as 0xFE80. NaN or out-of-range values give 0.
    double scaled = static_cast<double>(binWidth) * 256.0 + 0.5;
    if (binWidth < 0)
        scaled -= 1.0;
    const double truncated = std::trunc(scaled);
    if (!(truncated > -2147483648.0 && truncated < 2147483648.0))
        return 0;
    return static_cast<uint32_t>(static_cast<int32_t>(truncated)) & 0xFFFFu;
}

void Adv601Stream::write_block_header(uint32_t block, uint32_t model, float binWidth, uint32_t count)
{
    // The first block after write_frame_header gets no delimiter, matching read_block_header(first
    // = true). words_written then counts only this block's words.
    ++m_blocksWritten;
    if (m_blocksWritten > 1)
        write_delimiter();
    m_wordsWritten = 0;
    m_currentBlock = block;
    uint32_t type;
    if (model == 1)
        type = count > 0 ? 0x83 : 0x84;
    else
        type = count > 0 ? 0x81 : 0x82;
    put_bits(8, type);
    put_bits(16, bin_width_field(binWidth));
}

void Adv601Stream::write_empty_block()
{
    ++m_blocksWritten;
    if (m_blocksWritten > 1)
        write_delimiter();
    put_bits(8, 0x8F);
    put_bits(16, 0);
}

}  // namespace tarncodecs::_private
