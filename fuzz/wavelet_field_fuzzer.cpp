// Fuzz target: one wavelet field through the back end. The first byte picks PAL or NTSC; the rest is
// the field. Every output byte is read so that uninitialised or stale memory shows under MSan/ASan.
// Run with -close_fd_mask=2 to silence the decoder's error lines.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "codecs/wavelet/decoder_wavelet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tarncodecs;
    if (size == 0 || size > (1u << 22))
        return 0;
    static _private::DecoderWavelet pal(WAVELET_PAL);
    static _private::DecoderWavelet ntsc(WAVELET_NTSC);
    static const bool opened = pal.init() && ntsc.init();
    if (!opened)
        return 0;
    _private::DecoderWavelet& decoder = (data[0] & 1) ? ntsc : pal;
    // An exactly sized copy (owned Buffers keep a hidden tail), so a read past the field hits the
    // sanitizer's redzone.
    std::vector<uint8_t> field(data + 1, data + size);
    auto unit = std::make_unique<EncodedFrame>(Buffer::wrap(field.data(), static_cast<uint32_t>(field.size())),
                                               decoder.kind());
    auto frames = decoder.decode(std::move(unit));
    volatile uint32_t sum = 0;
    for (const auto& frame : frames) {
        for (int p = 0; p < 3; ++p) {
            const Buffer& plane = *frame->plane(p).data;
            for (uint32_t i = 0; i < plane.size(); ++i)
                sum = sum + plane.data()[i];
        }
    }
    return 0;
}
