// Demo step of the wavelet codec: the sample picture encoded into a PAL field and decoded again
// (fields per second and PSNR), and the committed sample field decoded into a bitmap.

#include <chrono>
#include <cstdio>

#include <tarn/codec_diagnostics.h>

#include "codecs/backends/codec_decoder.h"
#include "codecs/wavelet/sample_picture.h"
#include "codecs/wavelet/wavelet_encoder.h"
#include "tarn-codecs/command.h"

namespace {

using namespace tarncodecs;
using namespace tarncodecs::_private;

// A new unit is built for each call because decode takes its unit as a moved unique_ptr; the byte
// count is narrowed to uint32_t for the buffer.
std::unique_ptr<EncodedFrame> unitOf(const std::vector<uint8_t>& field)
{
    return std::make_unique<EncodedFrame>(Buffer::copyOf(field.data(), static_cast<uint32_t>(field.size())),
                                          WAVELET_PAL);
}

bool waveletRoundTrip(const tarntool::DemoContext& context)
{
    // 720x288 is one PAL field; the timed loop decodes it kFields times.
    constexpr uint32_t kWidth = 720, kHeight = 288, kFields = 100;
    const SamplePicture picture = make_sample_picture(kWidth, kHeight);
    WaveletEncoder encoder(kWidth, kHeight);
    WaveletEncoderOptions options;
    options.quantiser = 4.0f;
    // Each chroma stride is passed as chromaWidth, so the sample picture's chroma rows are read as
    // packed without padding.
    const auto field = encoder.encode(picture.y.data(), kWidth, picture.u.data(), picture.chromaWidth(),
                                      picture.v.data(), picture.chromaWidth(), options);
    auto decoder = createCodecDecoder(WAVELET_PAL, false);
    // This first decode is done before timing so that opening the back end is not counted, and it
    // checks that the field yields exactly one frame.
    auto frames = decoder->decode(unitOf(field));  // opens the back end
    if (frames.size() != 1) {
        std::printf("   the encoded field did not decode\n");
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    // After the loop, frames holds the result of the last decode, and its plane 0 is what the PSNR
    // is measured on.
    for (uint32_t i = 0; i < kFields; ++i)
        frames = decoder->decode(unitOf(field));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double psnr = luma_psnr(picture.y.data(), frames[0]->plane(0).data->data(), kWidth, kHeight);
    std::printf("   sample picture -> PAL field of %zu bytes (quantiser 4): %.0f fields/s, luma PSNR %.1f dB\n",
                field.size(), kFields / seconds, psnr);

    const std::string samplePath = context.samplesDir + "/wavelet_pal_sample.field";
    // The same decoder, already open, also decodes the committed sample field.
    auto sample = decoder->decode(std::make_unique<EncodedFrame>(samplePath, WAVELET_PAL));
    const std::string bitmap = context.outDir + "/WAVELET_PAL.bmp";
    const bool dumped = sample.size() == 1 && dumpFrameToBitmap(*sample[0], bitmap);
    std::printf("   %s -> %s\n", samplePath.c_str(), dumped ? bitmap.c_str() : "(not decoded)");
    // Passes only if the sample field became a bitmap and the round trip kept a luma PSNR of at
    // least 30 dB.
    return dumped && psnr >= 30.0;
}

tarntool::DemoStepRegistration step(400, "Wavelet codec: encode a PAL field and decode it", waveletRoundTrip);

}  // namespace
