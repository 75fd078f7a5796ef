// Demo step of the JPEG 2000 back end: JPEG 2000 samples (raw code streams and JP2 files, YCbCr, RGB and
// grey, odd sizes, one at reduced resolution) decoded through createCodecDecoder into 4:2:2 frames, each
// written as a bitmap.

#include <chrono>
#include <cstdio>
#include <string>

#include <tarn/codec_diagnostics.h>

#include "codecs/backends/codec_decoder.h"
#include "codecs/backends/jpeg2000_decoder.h"
#include "tarn-codecs/command.h"

namespace {

using namespace tarncodecs;

// One test case: a file name under the samples' jpeg2000 directory and a reduction value; 0
// selects the decoder made by createCodecDecoder.
struct Jpeg2000Sample {
    const char* file;
    uint32_t reduction;
};

bool decodeJpeg2000Samples(const tarntool::DemoContext& context)
{
    bool ok = true;
    std::printf("   %-24s %9s %9s %9s %10s  %s\n", "sample", "reduction", "image", "frame", "time", "picture");
    // The 641x481 code stream is listed twice, at reduction 0 and 1, so the same odd-sized image
    // runs through both decoder paths.
    for (const Jpeg2000Sample& sample : {Jpeg2000Sample{"yuv420_1920x1080.j2k", 0}, Jpeg2000Sample{"yuv420_641x481.j2k", 0},
                                         Jpeg2000Sample{"yuv420_641x481.j2k", 1}, Jpeg2000Sample{"rgb24_61x31.jp2", 0},
                                         Jpeg2000Sample{"gray16_61x31.jp2", 0}}) {
        const std::string path = context.samplesDir + "/jpeg2000/" + sample.file;
        auto unit = std::make_unique<EncodedFrame>(path, JPEG2000);
        std::unique_ptr<CodecDecoder> decoder;
        // For reduction 0 the factory's decoder is used; otherwise a Jpeg2000Decoder back end is
        // built directly with the reduction and wrapped in a CodecDecoder.
        if (sample.reduction == 0)
            decoder = createCodecDecoder(JPEG2000, false);
        else
            decoder = std::make_unique<CodecDecoder>(std::make_unique<_private::Jpeg2000Decoder>(JPEG2000, sample.reduction),
                                                     false);
        // Only the decode call is timed; building the decoder happens before the clock starts.
        const auto start = std::chrono::steady_clock::now();
        auto frames = decoder->decode(std::move(unit));
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

        std::string frameSize = "-";
        std::string bitmap = "(none)";
        // A result of no frames or of several frames leaves the size "-" and no bitmap, which
        // fails the step.
        if (frames.size() == 1) {
            const DecodedFrame& frame = *frames.front();
            frameSize = std::to_string(frame.width()) + "x" + std::to_string(frame.height());
            // The name carries the reduction ("_r0", "_r1"), so the two runs of the same file
            // write separate bitmaps.
            const std::string out = context.outDir + "/jpeg2000_" + std::string(sample.file) + "_r" +
                                    std::to_string(sample.reduction) + ".bmp";
            // Only a 4:2:2 planar frame is written; a frame in any other pixel format counts as a
            // failure.
            if (frame.pixelFormat() == PixelYUV422P && dumpFrameToBitmap(frame, out))
                bitmap = out;
        }
        const std::string name = sample.file;
        // Takes the text between the last underscore and the last dot: "yuv420_641x481.j2k" has
        // them at 6 and 14, giving substr(7, 7) = "641x481".
        const std::string image = name.substr(name.rfind('_') + 1, name.rfind('.') - name.rfind('_') - 1);
        std::printf("   %-24s %9u %9s %9s %7.1f ms  %s\n", sample.file, sample.reduction, image.c_str(),
                    frameSize.c_str(), ms, bitmap.c_str());
        // The step passes only if every sample produced a bitmap.
        ok = ok && bitmap != "(none)";
    }
    return ok;
}

tarntool::DemoStepRegistration step(300, "JPEG 2000 decoding: code streams and JP2 files into 4:2:2 frames",
                                    decodeJpeg2000Samples);

}  // namespace
