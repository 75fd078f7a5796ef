/*
 * The constructor sizes the coefficient, scratch and level buffers from the block geometry at
 * decimation level 0. encode turns 8-bit Y, U and V planes into floats centred on zero and runs
 * the forward transform on each plane. It then codes every block in transmission order through the
 * field writer. The coefficient layout follows the decoder's: Y first, then U and V, each half a
 * row wide over the full field height.
 */
#include "codecs/wavelet/wavelet_encoder.h"

#include <algorithm>
#include <cmath>

#include "codecs/wavelet/wavelet_analysis.h"

namespace tarncodecs::_private {

WaveletEncoder::WaveletEncoder(uint32_t fieldWidth, uint32_t fieldHeight)
{
    m_geometry.initialise(fieldWidth, fieldHeight, 0);
    m_coefficients.assign(2 * static_cast<size_t>(fieldWidth) * fieldHeight, 0.0f);
    m_scratch.assign(std::max(fieldWidth, fieldHeight) + 8, 0.0);
    uint32_t largest = 0;
    for (int b = 0; b < Block::kBlocks; ++b)
        largest = std::max(largest, m_geometry.descriptor(b).count());
    // Levels are sized for the largest block, since each block is quantised into this array whole.
    m_levels.assign(largest, 0);
}

WaveletEncoder::~WaveletEncoder() = default;

float WaveletEncoder::bin_width_for(const BlockDescriptor& block, float quantiser)
{
    // Deeper levels carry more energy per coefficient: finer bins keep the error even.
    static constexpr float kLevelWeight[6] = {1.0f, 0.85f, 0.7f, 0.55f, 0.4f, 0.25f};
    // Example: quantiser 4 at level 2 gives 2.8, which is 716.8 steps, rounded to 717, a bin width
    // of 2.80078125.
    const float width = quantiser * kLevelWeight[std::clamp<int>(block.level, 0, 5)];
    // The field stores bin widths in 1/256 steps, 1 to 65535.
    const float steps = std::clamp(std::round(width * 256.0f), 1.0f, 65535.0f);
    return steps / 256.0f;
}

std::vector<uint8_t> WaveletEncoder::encode(const uint8_t* y, uint32_t yStride, const uint8_t* u, uint32_t uStride,
                                            const uint8_t* v, uint32_t vStride, const WaveletEncoderOptions& options)
{
    const uint32_t width = field_width();
    const uint32_t height = field_height();
    const uint32_t chromaWidth = chroma_width();
    float* yPlane = m_coefficients.data();
    float* uPlane = yPlane + static_cast<size_t>(width) * height;
    float* vPlane = uPlane + static_cast<size_t>(width / 2) * height;
    for (uint32_t r = 0; r < height; ++r) {
        for (uint32_t x = 0; x < width; ++x)
            yPlane[static_cast<size_t>(r) * width + x] = static_cast<float>(y[static_cast<size_t>(r) * yStride + x]) - 128.0f;
        // The decoder keeps even coefficient rows of chroma: each input row fills two.
        const uint8_t* uRow = u + static_cast<size_t>(r / 2) * uStride;
        const uint8_t* vRow = v + static_cast<size_t>(r / 2) * vStride;
        for (uint32_t x = 0; x < chromaWidth && x < width / 2; ++x) {
            uPlane[static_cast<size_t>(r) * (width / 2) + x] = static_cast<float>(uRow[x]) - 128.0f;
            vPlane[static_cast<size_t>(r) * (width / 2) + x] = static_cast<float>(vRow[x]) - 128.0f;
        }
    }
    uint32_t lumaWidths[6];
    uint32_t chromaWidths[6];
    uint32_t heights[5];
    for (int k = 0; k < 6; ++k) {
        lumaWidths[k] = m_geometry.luma_width(k);
        // Chroma takes the widths of the next luma level, one level narrower, with the same
        // heights.
        chromaWidths[k] = m_geometry.luma_width(k + 1);
    }
    for (int k = 0; k < 5; ++k)
        heights[k] = m_geometry.luma_height(k);
    analyse_plane(yPlane, width, lumaWidths, heights, m_scratch.data());
    analyse_plane(uPlane, width / 2, chromaWidths, heights, m_scratch.data());
    analyse_plane(vPlane, width / 2, chromaWidths, heights, m_scratch.data());
    return encode_coefficients(options);
}

bool WaveletEncoder::codeBlock(int position, const WaveletEncoderOptions& options)
{
    const BlockDescriptor& block = m_geometry.descriptor(m_geometry.block_at(position));
    const float* plane = m_coefficients.data() + block.planeOffset;
    // The last block is added unchecked, matching the decoder, which reads all-ones words inside
    // the last block as data.
    const bool checked = position != Block::kBlocks - 1;
    float binWidth = bin_width_for(block, options.quantiser);
    // A coding that would contain a delimiter-like word is quantised again a little coarser.
    for (int attempt = 0; attempt < 8; ++attempt) {
        bool allZero = true;
        const int limit = options.model == 1 ? 8736 : 32767;
        size_t i = 0;
        for (uint32_t r = 0; r < block.height; ++r) {
            const float* row = plane + static_cast<size_t>(block.y + r) * block.stride + block.x;
            for (uint32_t x = 0; x < block.width; ++x, ++i) {
                // lround rounds halves away from zero, and the clamp keeps each level within the
                // limit chosen above for the model.
                const long level = std::lround(row[x] / binWidth);
                m_levels[i] = static_cast<int16_t>(std::clamp<long>(level, -limit, limit));
                allZero = allZero && m_levels[i] == 0;
            }
        }
        // An all-zero block is sent as empty, which the decoder clears to zero.
        if (allZero) {
            m_writer.add_empty_block();
            return true;
        }
        int model = options.model;
        if (model == WaveletFieldWriter::kAutomaticModel) {
            // Model 1 cannot code levels beyond ±8736.
            const bool small = std::all_of(m_levels.begin(), m_levels.begin() + static_cast<long>(i),
                                           [](int16_t l) { return l >= -8736 && l <= 8736; });
            model = small ? WaveletFieldWriter::kAutomaticModel : 0;
        }
        // A negative result rejects the coding. The bin then grows by one 1/256 step, capped at
        // 255, and quantisation repeats, up to eight tries.
        if (m_writer.add_block(block.component, m_levels.data(), block.count(), binWidth, model, checked) >= 0)
            return true;
        binWidth = std::min(255.0f, binWidth + 1.0f / 256.0f);
    }
    // After eight rejected tries the block is sent empty, so every position still gets a block.
    m_writer.add_empty_block();
    return false;
}

std::vector<uint8_t> WaveletEncoder::encode_coefficients(const WaveletEncoderOptions& options)
{
    uint32_t total = 0;
    for (int b = 0; b < Block::kBlocks; ++b)
        total += m_geometry.descriptor(b).count();
    // The writer gets the total coefficient count over all blocks before any block is added.
    m_writer.begin(total);
    for (int p = 0; p < Block::kBlocks; ++p)
        codeBlock(p, options);
    return m_writer.finish();
}

}  // namespace tarncodecs::_private
