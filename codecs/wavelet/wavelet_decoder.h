#pragma once

#include <cstdint>
#include <memory>

#include "codecs/wavelet/adv601_stream.h"
#include "codecs/wavelet/block.h"
#include "codecs/wavelet/htable.h"
#include "codecs/wavelet/synthesis.h"

namespace tarncodecs::_private {

/// Decodes one compressed wavelet field into 8-bit planar YUV 4:2:0: the frame header, the 42 blocks
/// in transmission order (with error lines on standard error and resynchronisation at the next
/// delimiter), then the inverse transform. All buffers are allocated by init(); decode() allocates
/// nothing. One thread at a time; separate instances are independent.
class WaveletDecoder {
public:
    static constexpr uint32_t kBlockArrayFloats = 120000;
    static constexpr uint32_t kLevelArrayValues = 120000;
    static constexpr uint32_t kScratchFloats = 1234;
    static constexpr uint32_t kMaxFieldSide = 8192;

    WaveletDecoder();
    /// Calls init at once.
    WaveletDecoder(uint32_t fieldWidth, uint32_t fieldHeight, uint32_t decimationLevel);
    virtual ~WaveletDecoder();
    WaveletDecoder(const WaveletDecoder&) = delete;
    WaveletDecoder& operator=(const WaveletDecoder&) = delete;

    /// Allocates the buffers and tables for a field size and decimation level. A second call with the
    /// same values changes nothing; other values release first. False only when memory is short or
    /// the sizes do not fit the block descriptors.
    bool init(uint32_t fieldWidth, uint32_t fieldHeight, uint32_t decimationLevel);
    /// Frees the buffers and tables and clears the initialised flag.
    virtual void release();

    /// Decodes one field of `length` bytes into the three output planes (writes bounded by the ends).
    /// False for a missing frame header, a truncated field, any damaged block, or a transform that could
    /// not run (decimation levels above 3, regions that do not fit the planes); the picture is written
    /// whenever the last block was read without error and the transform ran, even if an earlier block
    /// failed.
    bool decode(const uint8_t* data, uint32_t length, uint8_t* yOut, uint8_t* uOut, uint8_t* vOut,
                const uint8_t* yEnd, const uint8_t* uEnd, const uint8_t* vEnd);

    bool initialised() const { return m_initialised != 0; }
    uint32_t field_width() const { return m_fieldWidth; }
    uint32_t field_height() const { return m_fieldHeight; }
    uint32_t decimation_level() const { return m_decimationLevel; }
    uint32_t decoded_width() const { return m_decodedWidth; }
    uint32_t decoded_height() const { return m_decodedHeight; }
    const Block& blocks() const { return m_blocks; }

    /// The transform variant used by decode (the best one for this machine unless set).
    void set_kernels(const SynthesisKernels& kernels) { m_kernels = &kernels; }

    /// Decodes the blocks into the coefficient planes without the transform (for measuring the
    /// entropy stage alone). Returns the error code of the last step.
    uint32_t decode_blocks(const uint8_t* data, uint32_t length, bool& failed);
    /// Runs only the transform of the current coefficient planes into the outputs.
    bool synthesise(uint8_t* yOut, uint8_t* uOut, uint8_t* vOut, const uint8_t* yEnd, const uint8_t* uEnd,
                    const uint8_t* vEnd);

private:
    bool attachAndReadHeader(const uint8_t* data, uint32_t length, uint32_t& err);
    uint32_t decodeBlockLoop(bool& failed);
    void reportBlockError(uint32_t code, int position, const BlockDescriptor& block);
    uint32_t coefficientFloats() const { return 2 * m_decodedArea; }

    uint32_t m_initialised = 0;
    std::unique_ptr<float[]> m_coefficients;
    float* m_uPlane = nullptr;
    float* m_vPlane = nullptr;
    float* m_yEnd = nullptr;
    float* m_uEnd = nullptr;
    float* m_vEnd = nullptr;
    std::unique_ptr<float[]> m_scratch;
    std::unique_ptr<float[]> m_blockArray;
    std::unique_ptr<int16_t[]> m_levels;
    uint32_t m_blockArrayLength = 0;
    uint32_t m_levelArrayLength = 0;
    uint32_t m_fieldWidth = 0;
    uint32_t m_fieldHeight = 0;
    uint32_t m_fieldArea = 0;
    uint32_t m_decodedWidth = 0;
    uint32_t m_decodedHeight = 0;
    uint32_t m_decodedArea = 0;
    uint32_t m_decimationLevel = 0;
    Adv601Stream m_stream;
    std::unique_ptr<htable> m_tables;
    Block m_blocks;
    const SynthesisKernels* m_kernels = nullptr;
};

}  // namespace tarncodecs::_private
