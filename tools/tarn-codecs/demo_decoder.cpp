// Demo step of the decoding front end: every sample through Decoder, frame counts against the clips'.

#include <cstdio>

#include "sample-media/sample_media.h"
#include "tarn-codecs/command.h"
#include "tarn-codecs/decoder_run.h"

namespace {

// Decodes each sample that has a codec kind and a letter and prints one row for it; the step
// passes only if every such sample decodes with no error to exactly the frame count the sample
// table lists.
bool decodeEverySample(const tarntool::DemoContext& context)
{
    bool ok = true;
    std::printf("   %-26s %4s %8s %8s  %s\n", "sample", "type", "frames", "size", "decoding time");
    for (const tarnsamples::SampleMedia& sample : tarnsamples::sampleMedia()) {
        // Samples with no codec kind or no letter are left out entirely: they print no row and
        // cannot fail the step.
        if (sample.kind == tarncodecs::NONE || sample.letter == 0)
            continue;
        // The frame callback discards every frame, so only the counts, size, timing and error text
        // in the returned run are used.
        const tarntool::DecoderRun run =
            tarntool::decodeFile(context.samplesDir + "/" + sample.file, 0, false, [](const tarn::VideoFrame&) {});
        const std::string size = std::to_string(run.width) + "x" + std::to_string(run.height);
        // The row shows decoded against expected frames, e.g. "12 / 12", with any error text
        // appended after two spaces.
        std::printf("   %-26s  '%c' %3d / %-3d %8s  %.2f ms%s\n", sample.file.c_str(), run.letter, run.frames,
                    sample.frames, size.c_str(), double(run.decodingNanoSecs) / 1e6,
                    run.error.empty() ? "" : ("  " + run.error).c_str());
        // Once any sample fails, ok stays false for the rest of the loop.
        ok = ok && run.error.empty() && run.frames == sample.frames;
    }
    std::printf("   (tarn-codecs decode FILE --framemd5 prints one MD5 per frame, as ffmpeg -f framemd5 does)\n");
    return ok;
}

tarntool::DemoStepRegistration step(300, "Decoder front end: every sample through Decoder, drained at the end",
                                    decodeEverySample);

}  // namespace
