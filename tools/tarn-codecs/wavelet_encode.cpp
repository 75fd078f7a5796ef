// `tarn-codecs wavelet-encode [--type p|n] [--quantiser Q] [--model 0|1] [--input PICTURE] OUT.field`:
// encodes a picture (any format QImage reads, scaled to the field size; the built-in sample picture
// when none is given) into one compressed wavelet field.

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "codecs/wavelet/sample_picture.h"
#include "codecs/wavelet/wavelet_encoder.h"
#include "tarn-codecs/command.h"

namespace {

using namespace tarncodecs::_private;

// BT.601 studio-range Y and 2 × 2 averaged U, V of a picture scaled to the field size.
SamplePicture pictureFromFile(const std::string& path, uint32_t width, uint32_t height, bool& ok)
{
    // On an unreadable file this default picture is returned with ok false, and the caller checks
    // ok before using it.
    SamplePicture picture;
    QImage image(QString::fromStdString(path));
    ok = !image.isNull();
    if (!ok)
        return picture;
    // Ignoring aspect ratio makes the image exactly the field size; RGB888 gives three bytes per
    // pixel in R, G, B order, indexed as 3 * x below.
    image = image.scaled(static_cast<int>(width), static_cast<int>(height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_RGB888);
    // Called only to size the planes; the loops below overwrite the pixels it drew.
    picture = make_sample_picture(width, height);  // sizes the planes
    for (uint32_t y = 0; y < height; ++y) {
        const uchar* row = image.constScanLine(static_cast<int>(y));
        for (uint32_t x = 0; x < width; ++x) {
            const double r = row[3 * x], g = row[3 * x + 1], b = row[3 * x + 2];
            // White (255, 255, 255) gives 16.5 + 219 = 235.5, truncated to 235; black gives 16.
            picture.y[y * width + x] = static_cast<uint8_t>(16.5 + (65.481 * r + 128.553 * g + 24.966 * b) / 255.0);
        }
    }
    for (uint32_t cy = 0; cy < picture.chromaHeight(); ++cy) {
        for (uint32_t cx = 0; cx < picture.chromaWidth(); ++cx) {
            double r = 0, g = 0, b = 0;
            int n = 0;
            // The min bounds handle a last odd row or column: NTSC height 243 leaves a last chroma
            // row built from one luma row, so n is 2, not 4.
            for (uint32_t y = 2 * cy; y < std::min(height, 2 * cy + 2); ++y) {
                for (uint32_t x = 2 * cx; x < std::min(width, 2 * cx + 2); ++x, ++n) {
                    const uchar* p = image.constScanLine(static_cast<int>(y)) + 3 * x;
                    r += p[0];
                    g += p[1];
                    b += p[2];
                }
            }
            r /= n, g /= n, b /= n;
            const size_t i = static_cast<size_t>(cy) * picture.chromaWidth() + cx;
            // Each coefficient row sums to zero, so a grey pixel gives 128.5, truncated to 128.
            picture.u[i] = static_cast<uint8_t>(128.5 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255.0);
            picture.v[i] = static_cast<uint8_t>(128.5 + (112.0 * r - 93.786 * g - 18.214 * b) / 255.0);
        }
    }
    return picture;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: tarn-codecs wavelet-encode [--type p|n] [--quantiser Q] [--model 0|1] [--input PICTURE] "
                 "OUT.field\n");
    return 2;
}

int runWaveletEncode(const tarntool::Arguments& args)
{
    char type = 'p';
    WaveletEncoderOptions options;
    std::string input, output;
    // Options may come in any order; one bare argument is the output, while a second bare
    // argument, an unknown flag or a flag with nothing after it ends in usage.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--type" && hasValue) {
            const std::string t = args[++i];
            if (t != "p" && t != "n")
                return usage();
            type = t[0];
        } else if (a == "--quantiser" && hasValue) {
            // strtof gives 0 for non-numeric text, which the range check rejects, as it does NaN,
            // since comparisons with NaN are false.
            options.quantiser = std::strtof(args[++i].c_str(), nullptr);
            if (!(options.quantiser > 0.0f && options.quantiser < 256.0f))
                return usage();
        } else if (a == "--model" && hasValue) {
            const std::string m = args[++i];
            if (m != "0" && m != "1")
                return usage();
            options.model = m[0] - '0';
        } else if (a == "--input" && hasValue) {
            input = args[++i];
        } else if (!a.empty() && a[0] != '-' && output.empty()) {
            output = a;
        } else {
            return usage();
        }
    }
    if (output.empty())
        return usage();
    // The field is 720 × 288 for PAL and 720 × 243 for NTSC; type picks only the height and the
    // printed label.
    const uint32_t width = 720, height = type == 'n' ? 243 : 288;
    bool ok = true;
    // ok stays true when no picture is named, so the check below fails only for an unreadable
    // file.
    const SamplePicture picture = input.empty() ? make_sample_picture(width, height)
                                                : pictureFromFile(input, width, height, ok);
    if (!ok) {
        std::fprintf(stderr, "wavelet-encode: cannot read picture %s\n", input.c_str());
        return 1;
    }
    WaveletEncoder encoder(width, height);
    const auto field = encoder.encode(picture.y.data(), width, picture.u.data(), picture.chromaWidth(),
                                      picture.v.data(), picture.chromaWidth(), options);
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(field.data()), static_cast<std::streamsize>(field.size()));
    file.close();
    // An empty encode result is reported as a write failure, after the output file has already
    // been created empty.
    if (field.empty() || !file) {
        std::fprintf(stderr, "wavelet-encode: cannot write %s\n", output.c_str());
        return 1;
    }
    std::printf("%s: %ux%u %s field, %zu bytes (quantiser %g)\n", output.c_str(), width, height,
                type == 'n' ? "NTSC" : "PAL", field.size(), static_cast<double>(options.quantiser));
    return 0;
}

tarntool::CommandRegistration registration(
    "wavelet-encode",
    "wavelet-encode [--type p|n] [--quantiser Q] [--model 0|1] [--input PICTURE] OUT.field  encode one wavelet field",
    runWaveletEncode);

}  // namespace
