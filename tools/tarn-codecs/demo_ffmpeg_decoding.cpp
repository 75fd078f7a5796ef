// Demo steps of the codec layer: the decoder information table, then one sample of every FFmpeg codec
// kind decoded through createCodecDecoder, its first picture written as a bitmap.

#include <cstdio>
#include <sstream>

#include <tarn/codec_diagnostics.h>

#include "tarn-codecs/clip_decoding.h"
#include "tarn-codecs/command.h"

namespace {

using namespace tarncodecs;

bool showDecoderInfo(const tarntool::DemoContext&)
{
    printDecoderInfo();
    return true;
}

// Renders the kind through its stream insertion operator, so the printed codec name and the bitmap
// file name use that operator's text.
std::string kindName(CodecKind kind)
{
    std::ostringstream out;
    out << kind;
    return out.str();
}

bool decodeEveryKind(const tarntool::DemoContext& context)
{
    bool ok = true;
    std::printf("   %-6s %-26s %8s %8s %12s  %s\n", "codec", "sample", "frames", "size", "speed", "first picture");
    // The six kinds are tried in this fixed order; a kind with no sample is skipped silently and
    // does not fail the step.
    for (CodecKind kind : {H264, H265, MPEG2, MPEG4, MJPEG, MXPEG}) {
        const tarnsamples::SampleMedia* sample = tarnsamples::findSample(kind);
        if (!sample)
            continue;
        const auto media = tarnsamples::readPackets(context.samplesDir + "/" + sample->file);
        const auto decoded = tarntool::decodeClip(media, kind, false);
        const std::string bitmap = context.outDir + "/" + kindName(kind) + ".bmp";
        // When no first picture was decoded, no bitmap is attempted and the row shows "(none)".
        const bool dumped = decoded.first && dumpFrameToBitmap(*decoded.first, bitmap);
        const double seconds = static_cast<double>(decoded.nanoseconds) / 1e9;
        // The guard keeps a zero elapsed time from dividing by zero; fps then prints as 0.
        const double fps = seconds > 0 ? decoded.frames / seconds : 0.0;
        const std::string size = std::to_string(decoded.width) + "x" + std::to_string(decoded.height);
        std::printf("   %-6s %-26s %3d / %-3d %8s %8.0f fps  %s\n", kindName(kind).c_str(), sample->file.c_str(),
                    decoded.frames, sample->frames, size.c_str(), fps, dumped ? bitmap.c_str() : "(none)");
        // The step fails if any kind's first picture could not be written or its frame count
        // differs from the sample's.
        ok = ok && dumped && decoded.frames == sample->frames;
    }
    return ok;
}

tarntool::DemoStepRegistration infoStep(100, "Decoder information", showDecoderInfo);
tarntool::DemoStepRegistration decodeStep(200, "FFmpeg decoding: one sample of every codec kind", decodeEveryKind);

}  // namespace
