// Demo step of the frame operations: a contact sheet of the first picture of every sample (each FFmpeg
// codec kind, JPEG 2000, the wavelet field), scaled, blended into tiles with captions, saved as PNG.

#include <cstdio>

#include <QFileInfo>

#include "sample-media/sample_media.h"
#include "tarn-codecs/command.h"
#include "tarn-codecs/contact_sheet.h"

namespace {

bool contactSheet(const tarntool::DemoContext& context)
{
    std::vector<tarntool::SheetInput> inputs;
    for (const tarnsamples::SampleMedia& sample : tarnsamples::sampleMedia())
        inputs.push_back({context.samplesDir + "/" + sample.file, static_cast<unsigned char>(sample.letter)});
    // Samples of the other back ends, where present.
    for (const char* extra : {"jpeg2000/yuv422_61x31.jp2", "jpeg2000/yuv420_641x481.j2k", "wavelet_pal_sample.field"}) {
        const std::string path = context.samplesDir + "/" + extra;
        if (QFileInfo::exists(QString::fromStdString(path)))
            inputs.push_back({path, 0});
    }
    const std::string out = context.outDir + "/contact_sheet.png";
    const tarntool::SheetResult result = tarntool::writeContactSheet(inputs, out);
    for (const std::string& error : result.errors)
        std::printf("   %s\n", error.c_str());
    std::printf("   %d of %zu samples on the contact sheet: %s\n", result.tiles, inputs.size(),
                result.written ? out.c_str() : "(not written)");
    return result.written && result.errors.empty();
}

tarntool::DemoStepRegistration step(600, "Frame operations: contact sheet of every sample (scale, blend, save)",
                                    contactSheet);

}  // namespace
