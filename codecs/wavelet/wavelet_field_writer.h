#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "codecs/wavelet/adv601_stream.h"
#include "codecs/wavelet/htable.h"

namespace tarncodecs::_private {

/// Writes a wavelet field block by block through the stream's writer half and model_block: the frame
/// header, the 42 blocks in the order they are added, the closing delimiter.
///
/// Coded data must not contain an all-ones word that the reader would take for a delimiter; a block
/// whose coding would, is refused (add_block returns false) so that the caller can quantise it
/// differently. Not thread-safe; reusable for any number of fields.
class WaveletFieldWriter {
public:
    static constexpr int kAutomaticModel = -1;

    WaveletFieldWriter();
    ~WaveletFieldWriter();

    /// Starts a field whose coded blocks together hold at most `maxLevels` levels.
    void begin(uint32_t maxLevels, uint32_t field = 0);
    /// Codes `count` levels of a block of `component` with `binWidth`: model 0 or 1, or
    /// kAutomaticModel for the shorter coding that is valid. All-zero levels still give a coded block.
    /// `checked` is false only for the block at the last position, where the reader takes all-ones
    /// words for data. Returns the model used, or -1 when no model gives a valid block (nothing
    /// written).
    int add_block(uint32_t component, const int16_t* levels, uint32_t count, float binWidth, int model,
                  bool checked = true);
    /// An empty block (all coefficients 0, no data).
    void add_empty_block();
    /// Writes the closing delimiter and returns the field's bytes (empty if the levels outgrew begin's
    /// capacity).
    std::vector<uint8_t> finish();

private:
    bool codeBlock(uint32_t component, const int16_t* levels, uint32_t count, float binWidth, uint32_t model,
                   bool checked, std::vector<uint32_t>& words);

    htable m_tables{false};
    std::vector<uint8_t> m_bytes;
    Adv601Stream m_stream;
    std::vector<uint8_t> m_blockBytes;
    std::vector<uint32_t> m_candidate[2];
};

}  // namespace tarncodecs::_private
