#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "codecs/wavelet/block.h"
#include "codecs/wavelet/wavelet_field_writer.h"

namespace tarncodecs::_private {

/// Settings of WaveletEncoder.
struct WaveletEncoderOptions {
    /// Bin width of the finest bands; coarser bands get proportionally finer bins. 1 is near-lossless
    /// for 8-bit input, 4 a typical camera setting.
    float quantiser = 4.0f;
    /// 0 or 1 to force a coefficient model, WaveletFieldWriter::kAutomaticModel for the shorter one.
    int model = WaveletFieldWriter::kAutomaticModel;
};

/// Turns a picture (8-bit Y of field size, U and V of half width and half height, 4:2:0) into one
/// valid compressed wavelet field: forward CDF 9/7 analysis in the field's block layout, per-block
/// bin widths, model 0 or 1 per block, empty blocks where every level is 0. For tests, samples and
/// hosts that need fields; the decoder never uses it. Not thread-safe.
class WaveletEncoder {
public:
    WaveletEncoder(uint32_t fieldWidth, uint32_t fieldHeight);
    ~WaveletEncoder();

    uint32_t field_width() const { return m_geometry.luma_width(0); }
    uint32_t field_height() const { return m_geometry.luma_height(0); }
    /// Chroma input size: ceil(W / 2) × ceil(H / 2).
    uint32_t chroma_width() const { return m_geometry.luma_width(1); }
    uint32_t chroma_height() const { return (field_height() + 1) / 2; }

    /// Encodes a picture; strides in bytes. Returns the field (empty on failure).
    std::vector<uint8_t> encode(const uint8_t* y, uint32_t yStride, const uint8_t* u, uint32_t uStride,
                                const uint8_t* v, uint32_t vStride, const WaveletEncoderOptions& options);

    /// The coefficient planes (Y, U, V in the decoder's layout: Y W × H, U and V W1 × H); write them
    /// and call encode_coefficients to code given coefficients without the analysis.
    float* coefficients() { return m_coefficients.data(); }
    std::vector<uint8_t> encode_coefficients(const WaveletEncoderOptions& options);

    /// The bin width used for a block at a quantiser.
    static float bin_width_for(const BlockDescriptor& block, float quantiser);

private:
    bool codeBlock(int position, const WaveletEncoderOptions& options);

    Block m_geometry;
    std::vector<float> m_coefficients;
    std::vector<int16_t> m_levels;
    std::vector<double> m_scratch;
    WaveletFieldWriter m_writer;
};

}  // namespace tarncodecs::_private
