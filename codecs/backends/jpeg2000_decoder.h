#pragma once

#include <cstdint>
#include <mutex>

#include "codecs/backends/abstract_decoder.h"
#include "codecs/backends/jpeg2000_library.h"

namespace tarncodecs::_private {

/// The one process-wide lock around opening and closing JPEG 2000 library handles (created on first
/// use, destroyed at exit). Decoding calls do not take it.
std::mutex& jpeg2000HandleMutex();

/// Back end for codec kind JPEG2000 (image type 'r') over the JPEG 2000 library: each compressed image
/// (raw code stream or JP2 file) becomes one planar YUV 4:2:2 frame of the image's size halved
/// `reduction` times, each side rounded up to even.
///
/// One thread at a time per instance; instances on different threads open and close their library
/// handles under jpeg2000HandleMutex(). The library decodes with up to kMaxThreads threads per handle.
/// No message is written or logged: every failure shows as an empty result.
class Jpeg2000Decoder : public AbstractDecoder {
public:
    static constexpr int kMaxThreads = 4;

    Jpeg2000Decoder(CodecKind kind, uint32_t reduction);
    /// As above, calling `library` instead of the real one (tests). `library` must outlive the decoder.
    Jpeg2000Decoder(CodecKind kind, uint32_t reduction, const Jpeg2000Library& library);
    /// Closes the library handle (under the mutex) when init() succeeded.
    ~Jpeg2000Decoder() override;

    /// {PixelYUV422P}.
    std::vector<DecodedPixelFormat> supportedOutputFormats() const override;
    /// One frame for a unit the library decodes; none when closed, for empty units, for data the
    /// library rejects (damaged, or beyond its limits and decoding budget, which it checks before any
    /// decoding work: the back end stays usable) or when the frame cannot be allocated.
    DecodedFrames decode(std::unique_ptr<EncodedFrame> unit) override;
    /// Opens a library handle that reuses its image memory and may use kMaxThreads threads. False when
    /// the library refuses; the mutex is free again on every path and a half-opened handle is closed.
    bool init() override;
    bool isInitialized() const override { return m_initialized; }

    uint32_t reduction() const { return m_reduction; }

private:
    const Jpeg2000Library* m_library;
    bool m_initialized = false;
    uint32_t m_reduction;
    aj2k_context* m_handle = nullptr;
    /// The library's component count: written by both data calls, never read.
    uint32_t m_components = 0;
};

}  // namespace tarncodecs::_private
