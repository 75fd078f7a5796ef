// `tarn-codecs wavelet-decode --type p|n FIELD [OUT.yuv|OUT.bmp]`: decodes one raw wavelet field file
// through the codec layer and writes the picture as planar 4:2:0 (.yuv) or as a bitmap (.bmp).

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include <tarn/codec_diagnostics.h>

#include "codecs/backends/codec_decoder.h"
#include "tarn-codecs/command.h"

namespace {

using namespace tarncodecs;

bool endsWith(const std::string& text, const std::string& suffix)
{
    // False when the suffix is longer than the text, so compare never gets a start position below
    // zero.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool writeYuv(const DecodedFrame& frame, const std::string& path)
{
    // The three planes go back to back in plane order 0, 1, 2 with no header; the stream state
    // after close reports any open or write failure.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    for (int p = 0; p < 3; ++p) {
        const Buffer& plane = *frame.plane(p).data;
        file.write(reinterpret_cast<const char*>(plane.data()), plane.size());
    }
    file.close();
    return static_cast<bool>(file);
}

int runWaveletDecode(const tarntool::Arguments& args)
{
    if (args.size() < 3 || args.size() > 4 || args[0] != "--type" || (args[1] != "p" && args[1] != "n")) {
        std::fprintf(stderr, "usage: tarn-codecs wavelet-decode --type p|n FIELD [OUT.yuv|OUT.bmp]\n");
        return 2;
    }
    // Only p or n reach this line, so anything but n selects PAL.
    const CodecKind kind = args[1] == "n" ? WAVELET_NTSC : WAVELET_PAL;
    auto unit = std::make_unique<EncodedFrame>(args[2], kind);
    if (!unit->data || !unit->data->data()) {
        std::fprintf(stderr, "wavelet-decode: cannot read %s\n", args[2].c_str());
        return 1;
    }
    // The size is read here because the unit is moved into the decoder below and is empty
    // afterwards.
    const uint32_t bytes = unit->data->size();
    auto decoder = createCodecDecoder(kind, false);
    // The timing covers only this first decode call, which the printed message says includes
    // opening the decoder.
    const auto start = std::chrono::steady_clock::now();
    auto frames = decoder->decode(std::move(unit));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (frames.empty()) {
        std::fprintf(stderr, "wavelet-decode: %s: no picture decoded\n", args[2].c_str());
        return 1;
    }
    // Only the first decoded picture is reported and written; any further pictures are ignored.
    const DecodedFrame& frame = *frames[0];
    std::printf("%s: %u bytes -> %ux%u YUV 4:2:0 in %.2f ms (first call, includes opening)\n", args[2].c_str(), bytes,
                frame.width(), frame.height(), ms);
    if (args.size() == 4) {
        const std::string& out = args[3];
        // Any output name not ending in .bmp is written as raw planar YUV.
        const bool written = endsWith(out, ".bmp") ? dumpFrameToBitmap(frame, out) : writeYuv(frame, out);
        if (!written) {
            std::fprintf(stderr, "wavelet-decode: cannot write %s\n", out.c_str());
            return 1;
        }
        std::printf("written to %s\n", out.c_str());
    }
    return 0;
}

tarntool::CommandRegistration registration(
    "wavelet-decode", "wavelet-decode --type p|n FIELD [OUT.yuv|OUT.bmp]  decode one raw wavelet field",
    runWaveletDecode);

}  // namespace
