#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "codecs/backends/abstract_decoder.h"

namespace tarncodecs::_private {

struct FFmpegDecoderState;

/// Back end for every codec FFmpeg decodes (H.264, H.265, MPEG-2, MPEG-4 part 2, Motion JPEG, MxPEG and
/// JPEG 2000 when built for it directly). Every frame comes out as planar YUV 4:2:0.
///
/// With the hardware flag it first opens the codec's CUDA decoder and falls back to the software
/// decoder once more than kMaxHardwareErrors decode calls have failed. One thread at a time.
///
/// H.264 (software): pictures are held back as H264OutputDelay decides, so that a stream that reorders
/// without declaring how deeply loses no picture, while one that does not reorder gives one picture out
/// per picture in (from its start, or from its second IDR picture when its parameter set allows
/// reordering).
class FFmpegDecoder : public AbstractDecoder {
public:
    static constexpr uint64_t kMaxHardwareErrors = 20;

    FFmpegDecoder(CodecKind kind, bool useHardware);
    /// As above, with the hardware decoder looked up under `hardwareDecoderName` instead of the
    /// codec table's name (empty: no hardware candidate). For tests of the fall-back logic.
    FFmpegDecoder(CodecKind kind, bool useHardware, std::string hardwareDecoderName);
    ~FFmpegDecoder() override;

    std::vector<DecodedPixelFormat> supportedOutputFormats() const override;
    DecodedFrames decode(std::unique_ptr<EncodedFrame> unit) override;
    bool init() override;
    bool isInitialized() const override;
    /// Sends the end of input, returns every remaining picture, then resets the decoder for new input.
    DecodedFrames flush() override;
    /// Every picture carries the tag of the unit it was coded in, passed through libavcodec as the
    /// packet's time stamp.
    bool tagsPictures() const override;
    /// True when the last unit was taken, its picture did not come out, and the decoder delays output.
    bool heldBackLastPicture() const override;

    /// Failed decode calls since the last init().
    uint64_t errorCount() const;
    /// Whether a second (software) context opened beside the hardware one.
    bool hasFallback() const;
    /// Whether decoding currently runs on the fall-back context.
    bool usingFallback() const;

private:
    void receiveFrames(DecodedFrames& result, int& lastResult);
    void countFailure();

    std::unique_ptr<FFmpegDecoderState> m_state;
    bool m_overrideHardwareName = false;
    std::string m_hardwareDecoderName;
};

}  // namespace tarncodecs::_private
