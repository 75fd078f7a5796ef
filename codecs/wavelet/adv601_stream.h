#pragma once

#include <cstdint>
#include <cstring>

#include "codecs/wavelet/wavelet_errors.h"

namespace tarncodecs::_private {

/// Bit reader (and writer) over one compressed wavelet field: an array of little-endian 32-bit words,
/// read most significant bit first. The words are reached byte-wise, so the array needs no alignment. A delimiter is an all-ones word that is followed by a word that is
/// not all ones. The stream never owns the word array. Every read takes an error-code out-parameter
/// that it first sets to 0. One thread at a time.
class Adv601Stream {
public:
    static constexpr uint32_t kDelimiter = 0xFFFFFFFFu;
    static constexpr uint8_t kEmptyModel = 210;

    Adv601Stream() = default;
    virtual ~Adv601Stream() = default;

    // --- Reader ---
    /// Attaches the word array at `words` (4 × count bytes): the next word to load is `start`, `count`
    /// words exist (both kept for rewind).
    void set_buffer(void* words, uint32_t start, uint32_t count);
    void rewind();
    /// Clears the bit buffer, word count, words written and stream id (check-delimiters is kept).
    void reset();
    /// The next n bits (1..32), consumed even when an error is set.
    uint32_t get_bits(uint32_t n, uint32_t& err)
    {
        if (n <= m_bitCount) {  // served from the bit buffer (the common case, kept inline)
            err = WAVELET_OK;
            const uint32_t result = m_bitBuffer >> (32 - n);
            m_bitBuffer <<= n;
            m_bitCount -= n;
            return result;
        }
        return getBitsLoading(n, err);
    }
    void skip_bits(uint32_t n, uint32_t& err)
    {
        if (n <= m_bitCount) {
            err = WAVELET_OK;
            m_bitBuffer = n >= 32 ? 0u : m_bitBuffer << n;
            m_bitCount -= n;
            return;
        }
        skipBitsLoading(n, err);
    }
    /// Whether the word at the current index is a delimiter.
    bool is_delimiter() const;
    /// Drops the bit buffer and advances until the index stands on a delimiter or at the end.
    void skip_to_delimiter();
    bool read_frame_header(uint32_t& field, uint32_t& err);
    /// Reads a block type and bin width. `empty` and `flag` are only set, never cleared (the caller
    /// clears them). model receives 0, 1 or kEmptyModel.
    bool read_block_header(bool first, uint8_t& model, float& binWidth, uint32_t& empty, uint32_t& flag,
                           uint32_t& err);

    void set_check_delimiters(bool on) { m_checkDelimiters = on; }
    bool check_delimiters() const { return m_checkDelimiters; }

    /// The next 32 unread bits without consuming them (a word past the end counts as 0).
    uint32_t peek_window() const
    {
        const uint32_t next = m_index < m_count ? wordAt(m_index) : 0u;
        return m_bitBuffer | (m_bitCount < 32 ? next >> m_bitCount : 0u);
    }

    uint32_t word_index() const { return m_index; }
    uint32_t word_count() const { return m_count; }
    uint32_t bit_count() const { return m_bitCount; }

    // --- Writer (the decoding path never calls it) ---
    /// Appends the low n bits (1..16) of value. Words past the attached count are not stored, but the
    /// index still advances, so overflow shows as word_index() > word_count().
    void put_bits(uint32_t n, uint32_t value);
    /// Completes a partial word with 1-bits.
    void flush_bits();
    void write_delimiter();
    void write_frame_header(uint32_t field);
    /// Starts a coded block; the type's flag is set when count > 0.
    void write_block_header(uint32_t block, uint32_t model, float binWidth, uint32_t count);
    void write_empty_block();
    void write_end_of_frame() { write_delimiter(); }

    uint32_t blocks_written() const { return m_blocksWritten; }
    uint32_t words_written() const { return m_wordsWritten; }
    uint32_t current_block() const { return m_currentBlock; }

    /// The 16-bit bin width field the writer stores for a bin width (value × 256 rounded half away
    /// from zero, low 16 bits).
    static uint32_t bin_width_field(float binWidth);

    /// The word at `index` (which must be below the word count).
    uint32_t wordAt(uint32_t index) const
    {
        uint32_t word;
        std::memcpy(&word, m_words + 4u * static_cast<size_t>(index), 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        word = __builtin_bswap32(word);
#endif
        return word;
    }

private:
    uint32_t getBitsLoading(uint32_t n, uint32_t& err);
    void skipBitsLoading(uint32_t n, uint32_t& err);
    bool isDelimiterAt(uint32_t index) const;
    uint32_t loadWord(uint32_t& err);
    void storeWord(uint32_t word);

    uint32_t m_bitBuffer = 0;
    uint32_t m_bitCount = 0;
    uint8_t* m_words = nullptr;
    uint32_t m_index = 0;
    uint32_t m_count = 0;
    uint32_t m_startIndex = 0;
    uint32_t m_startCount = 0;
    uint32_t m_blocksWritten = 0;
    uint32_t m_wordsWritten = 0;
    uint32_t m_currentBlock = 0;
    uint8_t m_streamId = 0;
    bool m_checkDelimiters = false;
};

}  // namespace tarncodecs::_private
