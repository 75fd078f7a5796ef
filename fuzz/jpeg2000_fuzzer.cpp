// Fuzz target: one JPEG 2000 image (raw code stream or JP2 file) through the JPEG 2000 back end and the
// library under it. The first input byte picks the resolution reduction (0..3); the rest is the image.
// Seeds: fuzz/corpus/jpeg2000_fuzzer/: the tests' fixtures behind a reduction byte, and the shapes of
// fuzz/make_jpeg2000_corpus (headers promising gigabytes of work, palettes, channel layouts). It runs
// with tight memory limits (fuzz/jpeg2000_fuzzer.options): the library's decoding budget must hold.

#include <cstddef>
#include <cstdint>
#include <memory>

#include <ajpeg2000.h>

#include "codecs/backends/jpeg2000_decoder.h"

namespace {

// Like FFmpeg's max_pixels: large declared sizes only cost time and memory, not coverage.
constexpr uint64_t kMaxPixels = 1u << 22;

struct HandleCloser {
    void operator()(aj2k_context* handle) const { aj2k_deinitjp2(handle); }
};

bool smallEnough(const uint8_t* data, uint32_t size)
{
    static std::unique_ptr<aj2k_context, HandleCloser> handle = [] {
        aj2k_context* opened = nullptr;
        aj2k_initjp2(&opened, AJ2K_API_VERSION);
        return std::unique_ptr<aj2k_context, HandleCloser>(opened);
    }();
    uint32_t width = 0, height = 0, components = 0;
    if (aj2k_jp2memgetdims(handle.get(), data, size, AJ2K_INPUT_DETECT, &width, &height, &components) != AJ2K_OK)
        return true;  // rejected anyway: let the back end see it
    return uint64_t(width) * height <= kMaxPixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using tarncodecs::_private::Jpeg2000Decoder;
    if (size < 2 || size > (1u << 20))
        return 0;
    const uint32_t reduction = data[0] % 4;
    const uint8_t* image = data + 1;
    const auto imageSize = static_cast<uint32_t>(size - 1);
    if (!smallEnough(image, imageSize))
        return 0;

    // One decoder per reduction, kept across inputs as a stream's decoder would be.
    static std::unique_ptr<Jpeg2000Decoder> decoders[4];
    auto& decoder = decoders[reduction];
    if (!decoder) {
        decoder = std::make_unique<Jpeg2000Decoder>(tarncodecs::JPEG2000, reduction);
        decoder->init();
    }
    auto unit = std::make_unique<tarncodecs::EncodedFrame>(tarncodecs::Buffer::copyOf(image, imageSize),
                                                           tarncodecs::JPEG2000);
    const auto frames = decoder->decode(std::move(unit));

    // Read every output byte so that samples left unwritten show up under the sanitizers.
    unsigned sum = 0;
    for (const auto& frame : frames) {
        for (int i = 0; i < 3; ++i) {
            const auto& plane = frame->plane(i);
            for (uint32_t k = 0; k < plane.data->size(); ++k)
                sum += plane.data->data()[k];
        }
    }
    volatile unsigned sink = sum;
    (void)sink;
    return 0;
}
