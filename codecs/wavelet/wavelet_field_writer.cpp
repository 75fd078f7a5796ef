#include "codecs/wavelet/wavelet_field_writer.h"

#include <cstring>

#include "codecs/wavelet/modeller.h"

namespace tarncodecs::_private {

WaveletFieldWriter::WaveletFieldWriter() = default;
WaveletFieldWriter::~WaveletFieldWriter() = default;

void WaveletFieldWriter::begin(uint32_t maxLevels, uint32_t field)
{
    // Headers, delimiters and padding take a few words per block; a level takes at most 32 bits.
    const uint32_t words = 8 + 42 * 4 + maxLevels;
    m_bytes.assign(static_cast<size_t>(words) * 4, 0);
    m_stream = Adv601Stream();
    m_stream.set_buffer(m_bytes.data(), 0, words);
    m_stream.write_frame_header(field);
}

bool WaveletFieldWriter::codeBlock(uint32_t component, const int16_t* levels, uint32_t count, float binWidth,
                                   uint32_t model, bool checked, std::vector<uint32_t>& words)
{
    const uint32_t capacity = 4 + count;
    m_blockBytes.assign(static_cast<size_t>(capacity) * 4, 0);
    Adv601Stream block;  // a block of its own: its header is the "first" one, with no delimiter
    block.set_buffer(m_blockBytes.data(), 0, capacity);
    uint32_t nonZero = 0;
    for (uint32_t i = 0; i < count; ++i)
        nonZero += levels[i] != 0;
    m_tables.switch_htable(model, component);
    block.write_block_header(0, model, binWidth, nonZero);
    uint32_t err = 0;
    model_block(model, levels, count, block, m_tables, err);
    block.flush_bits();
    if (err != 0 || block.word_index() > capacity)
        return false;
    words.resize(block.word_index());
    for (uint32_t i = 0; i < block.word_index(); ++i)
        words[i] = block.wordAt(i);
    if (!checked)
        return true;
    // Only the last data word may be all ones (the delimiter after it continues the run).
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i] == Adv601Stream::kDelimiter && words[i + 1] != Adv601Stream::kDelimiter)
            return false;
    }
    return true;
}

int WaveletFieldWriter::add_block(uint32_t component, const int16_t* levels, uint32_t count, float binWidth,
                                  int model, bool checked)
{
    bool valid[2] = {false, false};
    for (uint32_t m = 0; m < 2; ++m) {
        if (model == kAutomaticModel || model == static_cast<int>(m))
            valid[m] = codeBlock(component, levels, count, binWidth, m, checked, m_candidate[m]);
    }
    int chosen = -1;
    if (valid[0] && valid[1])
        chosen = m_candidate[1].size() < m_candidate[0].size() ? 1 : 0;
    else if (valid[0] || valid[1])
        chosen = valid[0] ? 0 : 1;
    if (chosen < 0)
        return -1;
    // The block starts at a word boundary in the field as in its trial, so coding it again gives the
    // words just checked.
    uint32_t nonZero = 0;
    for (uint32_t i = 0; i < count; ++i)
        nonZero += levels[i] != 0;
    m_tables.switch_htable(static_cast<uint32_t>(chosen), component);
    m_stream.write_block_header(0, static_cast<uint32_t>(chosen), binWidth, nonZero);
    uint32_t err = 0;
    model_block(static_cast<uint32_t>(chosen), levels, count, m_stream, m_tables, err);
    return chosen;
}

void WaveletFieldWriter::add_empty_block()
{
    m_stream.write_empty_block();
}

std::vector<uint8_t> WaveletFieldWriter::finish()
{
    m_stream.write_end_of_frame();
    if (m_stream.word_index() > m_stream.word_count())
        return {};  // cannot happen with the capacity of begin(); never hand out a cut field
    m_bytes.resize(static_cast<size_t>(m_stream.word_index()) * 4);
    return std::move(m_bytes);
}

}  // namespace tarncodecs::_private
