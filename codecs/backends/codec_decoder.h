#pragma once

#include <memory>
#include <vector>

#include "codecs/backends/abstract_decoder.h"

namespace tarncodecs {

/// Owns the back end chosen for one codec kind and opens it on first use. Shared by a Decoder and its
/// copies; not locked, so one thread at a time.
class CodecDecoder {
public:
    CodecDecoder(std::unique_ptr<_private::AbstractDecoder> backend, bool useHardware);
    ~CodecDecoder();

    CodecKind kind() const;
    /// Stored for back ends created later; an existing back end keeps the flag it was built with.
    void setUseHardware(bool useHardware) { m_useHardware = useHardware; }
    bool useHardware() const { return m_useHardware; }

    /// Opens the back end when it is not open (whatever the result), then decodes the unit. Every
    /// picture carries the tag of the unit it was coded in (see AbstractDecoder::tagsPictures).
    _private::DecodedFrames decode(std::unique_ptr<EncodedFrame> unit);
    /// Opens the back end when needed, then returns what it still holds (see AbstractDecoder::flush).
    _private::DecodedFrames flush();
    void setOutputFormat(DecodedPixelFormat format);
    std::vector<DecodedPixelFormat> supportedOutputFormats();

    _private::AbstractDecoder& backend() { return *m_backend; }

private:
    void ensureOpen();

    std::unique_ptr<_private::AbstractDecoder> m_backend;
    bool m_useHardware;
};

/// Builds a CodecDecoder with a new, closed back end: Jpeg2000Decoder(kind, 0) for JPEG2000,
/// DecoderWavelet(kind) for the wavelet kinds, FFmpegDecoder(kind, useHardware) for every other kind.
std::unique_ptr<CodecDecoder> createCodecDecoder(CodecKind kind, bool useHardware);

}  // namespace tarncodecs
