/*
 * Reads a wavelet field one word at a time into a left-aligned 32-bit bit buffer, recognising a
 * delimiter by looking one word ahead. A field starts with read_frame_header on a delimiter. Then
 * read_block_header runs with first = true for the first block and first = false for each later
 * block, and each of these calls drops the buffered bits first. A read past the end sets
 * UNEXPECTED_EOF, yields 0 bits and still moves the word index forward.
 */
#include "codecs/wavelet/adv601_stream.h"

namespace tarncodecs::_private {

// The start index and count are kept in a second pair of fields so that rewind can restore them
// after reads have moved the index.
void Adv601Stream::set_buffer(void* words, uint32_t start, uint32_t count)
{
    m_words = static_cast<uint8_t*>(words);
    m_index = m_startIndex = start;
    m_count = m_startCount = count;
    m_wordsWritten = 0;
}

void Adv601Stream::rewind()
{
    m_index = m_startIndex;
    m_count = m_startCount;
    m_wordsWritten = 0;
}

void Adv601Stream::reset()
{
    m_bitBuffer = 0;
    m_bitCount = 0;
    m_count = 0;
    m_wordsWritten = 0;
    m_streamId = 0;
}

bool Adv601Stream::isDelimiterAt(uint32_t index) const
{
    // Of a run of all-ones words only the last one can be a delimiter, and one more word must follow.
    return index < m_count && index + 1 < m_count && wordAt(index) == kDelimiter
           && wordAt(index + 1) != kDelimiter;
}

bool Adv601Stream::is_delimiter() const
{
    return isDelimiterAt(m_index);
}

uint32_t Adv601Stream::loadWord(uint32_t& err)
{
    uint32_t word = 0;
    // At the end the word is 0 and the index still advances, so it can pass the count; peek_window
    // treats such words as 0.
    if (m_index >= m_count) {
        err = UNEXPECTED_EOF;
    } else {
        // With checking on, a delimiter word is still returned as data and is only flagged in err.
        if (m_checkDelimiters && isDelimiterAt(m_index))
            err = UNEXPECTED_DELIMITER;
        word = wordAt(m_index);
    }
    ++m_index;
    return word;
}

// This runs only when n exceeds the buffered bits, so m_bitCount < 32 and the shifts are defined.
// Example: with 5 bits buffered and n = 8, the result is those 5 bits and the word's top 3; the
// word shifts left by 3 and 29 bits remain.
uint32_t Adv601Stream::getBitsLoading(uint32_t n, uint32_t& err)
{
    err = WAVELET_OK;
    const uint32_t word = loadWord(err);
    const uint32_t merged = m_bitBuffer | (word >> m_bitCount);
    const uint32_t result = n == 32 ? merged : merged >> (32 - n);
    const uint32_t shift = n - m_bitCount;
    m_bitBuffer = shift >= 32 ? 0u : word << shift;
    m_bitCount = m_bitCount + 32 - n;
    return result;
}

void Adv601Stream::skipBitsLoading(uint32_t n, uint32_t& err)
{
    err = WAVELET_OK;
    const uint32_t word = loadWord(err);
    const uint32_t shift = n - m_bitCount;
    m_bitBuffer = shift >= 32 ? 0u : word << shift;
    m_bitCount = m_bitCount + 32 - n;
}

void Adv601Stream::skip_to_delimiter()
{
    m_bitBuffer = 0;
    m_bitCount = 0;
    while (m_index < m_count && !isDelimiterAt(m_index))
        ++m_index;
}

bool Adv601Stream::read_frame_header(uint32_t& field, uint32_t& err)
{
    err = WAVELET_OK;
    if (m_index >= m_count) {
        err = UNEXPECTED_EOF;
        return false;
    }
    m_bitBuffer = 0;
    m_bitCount = 0;
    if (!is_delimiter())
        return false;
    ++m_index;
    // The header word is an 8-bit code (0x40 or 0x41 gives field 0 or 1), the stream id and 16
    // unused bits. Once all 32 bits are consumed, the index points at the three reserved words.
    const uint32_t code = get_bits(8, err);
    if (err != WAVELET_OK || (code != 0x40 && code != 0x41))
        return false;
    field = code - 0x40;
    const uint32_t id = get_bits(8, err);
    if (err != WAVELET_OK || id != m_streamId)
        return false;
    skip_bits(16, err);
    if (err != WAVELET_OK)
        return false;
    m_index += 3;  // reserved words, never read
    m_blocksWritten = 0;
    return true;
}

bool Adv601Stream::read_block_header(bool first, uint8_t& model, float& binWidth, uint32_t& empty,
                                     uint32_t& flag, uint32_t& err)
{
    err = WAVELET_OK;
    if (m_index >= m_count) {
        err = UNEXPECTED_EOF;
        return false;
    }
    // The rest of the previous block's last word is padding.
    m_bitBuffer = 0;
    m_bitCount = 0;
    if (!first) {
        if (!is_delimiter()) {
            err = MISSING_DELIMITER;
            return false;
        }
        ++m_index;
    }
    const uint32_t type = get_bits(8, err);
    if (err != WAVELET_OK)
        return false;
    flag = 0;
    switch (type) {
    case 0x81: model = 0; flag = 1; break;
    case 0x82: model = 0; break;
    case 0x83: model = 1; flag = 1; break;
    case 0x84: model = 1; break;
    case 0x8F: empty = 1; model = kEmptyModel; break;
    default:
        err = BAD_BLOCK_ERROR;
        return false;
    }
    const uint32_t width = get_bits(16, err);
    if (err != WAVELET_OK)
        return false;
    // 0.00390625 is 1/256, so a field of 384 gives a bin width of 1.5, which undoes
    // bin_width_field.
    binWidth = static_cast<float>(width) * 0.00390625f;
    return true;
}

}  // namespace tarncodecs::_private
