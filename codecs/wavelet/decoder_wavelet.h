#pragma once

#include "codecs/backends/abstract_decoder.h"
#include "codecs/wavelet/wavelet_decoder.h"

namespace tarncodecs::_private {

/// Back end for WAVELET_PAL and WAVELET_NTSC: each unit is one compressed field, decoded into one
/// planar YUV 4:2:0 frame of 720 × 288 (PAL) or 720 × 243 (NTSC). Fields are not woven into frames.
/// Failures print to standard error and give no frame. Buffers are allocated by init(); decoding a
/// field allocates only its output frame. One thread at a time.
class DecoderWavelet : public AbstractDecoder {
public:
    static constexpr uint32_t kFieldWidth = 720;
    static constexpr uint32_t kPalFieldHeight = 288;
    static constexpr uint32_t kNtscFieldHeight = 243;

    explicit DecoderWavelet(CodecKind kind);
    ~DecoderWavelet() override;

    /// {PixelYUV420P}.
    std::vector<DecodedPixelFormat> supportedOutputFormats() const override;
    /// One frame for a good field, none otherwise (and none before init()).
    DecodedFrames decode(std::unique_ptr<EncodedFrame> unit) override;
    /// Initialises the field decoder for 720 × 243 (NTSC) or 720 × 288 (PAL).
    bool init() override;
    bool isInitialized() const override;

    uint32_t fieldWidth() const { return m_decoder.field_width(); }
    uint32_t fieldHeight() const { return m_decoder.field_height(); }
    uint32_t decimationLevel() const { return m_decoder.decimation_level(); }
    bool isNTSC() const { return fieldHeight() == kNtscFieldHeight; }
    bool isPAL() const { return fieldHeight() == kPalFieldHeight; }

    /// The field decoder (for tests and benchmarks that pick the transform variant).
    WaveletDecoder& fieldDecoder() { return m_decoder; }

private:
    WaveletDecoder m_decoder;
};

}  // namespace tarncodecs::_private
