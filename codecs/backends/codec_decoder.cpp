/*
 * Wraps one decoder back end, opening it lazily and carrying unit tags onto pictures. Each call
 * that touches the stream opens the back end first. createCodecDecoder picks the back end from the
 * back-end kind of the codec kind.
 */
#include "codecs/backends/codec_decoder.h"

#include "codecs/backends/ffmpeg_decoder.h"
#include "codecs/backends/jpeg2000_decoder.h"
#include "codecs/wavelet/decoder_wavelet.h"

namespace tarncodecs {

CodecDecoder::CodecDecoder(std::unique_ptr<_private::AbstractDecoder> backend, bool useHardware)
    : m_backend(std::move(backend)), m_useHardware(useHardware)
{
}

CodecDecoder::~CodecDecoder() = default;

CodecKind CodecDecoder::kind() const
{
    return m_backend->kind();
}

void CodecDecoder::ensureOpen()
{
    // The result of init() is not checked, so a back end that failed to open is tried again on the
    // next call.
    if (!m_backend->isInitialized())
        m_backend->init();
}

_private::DecodedFrames CodecDecoder::decode(std::unique_ptr<EncodedFrame> unit)
{
    ensureOpen();
    // Read before the unit is moved into the back end. A null unit tags its pictures 0.
    const uint64_t tag = unit ? unit->tag : 0;
    _private::DecodedFrames frames = m_backend->decode(std::move(unit));
    // For back ends that do not tag pictures themselves, every picture this call returned gets
    // this unit's tag, including a picture coded in an earlier unit.
    if (!m_backend->tagsPictures()) {
        for (auto& frame : frames) {
            if (frame)
                frame->setTag(tag);
        }
    }
    return frames;
}

_private::DecodedFrames CodecDecoder::flush()
{
    ensureOpen();
    return m_backend->flush();
}

void CodecDecoder::setOutputFormat(DecodedPixelFormat format)
{
    m_backend->setOutputFormat(format);
}

std::vector<DecodedPixelFormat> CodecDecoder::supportedOutputFormats()
{
    ensureOpen();
    return m_backend->supportedOutputFormats();
}

std::unique_ptr<CodecDecoder> createCodecDecoder(CodecKind kind, bool useHardware)
{
    std::unique_ptr<_private::AbstractDecoder> backend;
    switch (backendOfCodecKind(kind)) {
    case Wavelet:
        backend = std::make_unique<_private::DecoderWavelet>(kind);
        break;
#if defined(TARN_HAVE_AJPEG2000)
    case BackendJPEG2000:
        backend = std::make_unique<_private::Jpeg2000Decoder>(kind, 0);
        break;
#else
    case BackendJPEG2000:  // built without the JPEG 2000 library: FFmpeg serves instead
#endif
    case FFMpeg:
        backend = std::make_unique<_private::FFmpegDecoder>(kind, useHardware);
        break;
    }
    return std::make_unique<CodecDecoder>(std::move(backend), useHardware);
}

}  // namespace tarncodecs
