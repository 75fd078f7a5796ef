/*
 * Provides a reference decode for tests. A file is decoded with OpenJPEG at a given resolution
 * reduction, then converted pixel by pixel into an 8-bit 4:2:2 picture with even sides. sampleAt
 * picks each component's sample on its own subsampled grid, undoes signedness and scales the
 * result to 0..255. sample8 rounds that to an 8-bit value before any colour arithmetic. The branch
 * taken (grey, RGB or YCbCr) is chosen once from the component count, colour space and
 * subsampling. psnr compares the result against a decoder's planes.
 */
#include "reference_decode.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <openjpeg.h>

#include "platform/ajpeg2000/src/openjpeg_ptr.h"

namespace tarn::test {
namespace {

bool endsWith(const std::string& text, const std::string& suffix)
{
    // The match is case-sensitive, so ".JP2" is opened as a raw code stream.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

/// One component sample on the output grid, scaled to [0, 255] (not rounded).
double sampleAt(const opj_image_comp_t& component, uint32_t x, uint32_t y)
{
    // The clamp is needed because the output is rounded up to even and can reach one column past
    // the component. For width 641 at x = 641, the column is min(641, 640) = 640.
    const uint32_t column = std::min(x / component.dx, component.w - 1);
    const uint32_t row = std::min(y / component.dy, component.h - 1);
    // maxValue is 2^prec - 1; at 12 bits, 4095 maps to 255.
    const double maxValue = std::ldexp(1.0, static_cast<int>(component.prec)) - 1.0;
    double value = component.data[size_t(row) * component.w + column];
    // Signed samples are shifted up by half the range, so an 8-bit -128 becomes 0.
    if (component.sgnd)
        value += std::ldexp(1.0, static_cast<int>(component.prec) - 1);
    return std::clamp(value, 0.0, maxValue) * 255.0 / maxValue;
}

uint8_t to8(double value)
{
    // Rounds half up, then clamps to 0..255.
    return static_cast<uint8_t>(std::clamp(std::floor(value + 0.5), 0.0, 255.0));
}

double sample8(const opj_image_comp_t& component, uint32_t x, uint32_t y)
{
    // The result is a rounded integer held in a double, so every formula below works on 8-bit
    // values.
    return to8(sampleAt(component, x, y));
}

}  // namespace

Yuv422Picture referenceDecode(const std::string& path, uint32_t reduction)
{
    Yuv422Picture picture;
    ajpeg2000::CodecPtr codec(
        opj_create_decompress(endsWith(path, ".jp2") ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    parameters.cp_reduce = reduction;
    ajpeg2000::StreamPtr stream(opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE));
    // Every failure returns a zero-size picture, which callers see as a plane size mismatch.
    if (!codec || !stream || !opj_setup_decoder(codec.get(), &parameters))
        return picture;
    opj_image_t* raw = nullptr;
    const bool headerRead = opj_read_header(stream.get(), codec.get(), &raw);
    // The image is owned before the header check so that it is freed on every path; raw may still
    // be null.
    ajpeg2000::ImagePtr image(raw);
    if (!headerRead || !opj_decode(codec.get(), stream.get(), image.get()) ||
        !opj_end_decompress(codec.get(), stream.get()))
        return picture;

    const uint32_t fullWidth = image->x1 - image->x0;
    const uint32_t fullHeight = image->y1 - image->y0;
    // Rounds up to even after the reduction: 61 becomes 62, and 31 at reduction 1 becomes 15, then
    // 16.
    picture.width = ((fullWidth >> reduction) + 1) & ~1u;
    picture.height = ((fullHeight >> reduction) + 1) & ~1u;
    const uint32_t half = picture.width / 2;
    picture.y.resize(size_t(picture.width) * picture.height);
    picture.u.resize(size_t(half) * picture.height);
    picture.v.resize(size_t(half) * picture.height);

    const opj_image_comp_t* c = image->comps;
    const bool grey = image->numcomps < 3 || image->color_space == OPJ_CLRSPC_GRAY;
    bool rgb = image->color_space == OPJ_CLRSPC_SRGB;
    // An unspecified colour space counts as RGB only when components 1 and 2 share component 0's
    // subsampling; otherwise the components are read as YCbCr.
    if (!grey && image->color_space == OPJ_CLRSPC_UNSPECIFIED)
        rgb = c[1].dx == c[0].dx && c[1].dy == c[0].dy && c[2].dx == c[0].dx && c[2].dy == c[0].dy;

    for (uint32_t y = 0; y < picture.height; ++y) {
        for (uint32_t x = 0; x < picture.width; ++x) {
            double luma;
            if (grey) {
                // Studio range, as an RGB pixel with three equal values.
                luma = 16.0 + 219.0 * sample8(c[0], x, y) / 255.0;
            } else if (!rgb) {
                // In YCbCr, component 0 is taken as luma unchanged, at full range.
                luma = sample8(c[0], x, y);
            } else {
                // The weights sum to 219, so white gives 235 and black gives 16, the same as the
                // grey branch.
                luma = 16.0 + (65.481 * sample8(c[0], x, y) + 128.553 * sample8(c[1], x, y) +
                               24.966 * sample8(c[2], x, y)) / 255.0;
            }
            picture.y[size_t(y) * picture.width + x] = to8(luma);
        }
        for (uint32_t cx = 0; cx < half; ++cx) {
            const size_t at = size_t(y) * half + cx;
            if (grey) {
                // Grey has neutral chroma in both planes.
                picture.u[at] = picture.v[at] = 128;
            } else if (rgb) {
                // Each chroma sample averages the RGB of the two pixels it covers before
                // converting.
                const uint32_t x0 = 2 * cx, x1 = 2 * cx + 1;
                const double r = (sample8(c[0], x0, y) + sample8(c[0], x1, y)) / 2;
                const double g = (sample8(c[1], x0, y) + sample8(c[1], x1, y)) / 2;
                const double b = (sample8(c[2], x0, y) + sample8(c[2], x1, y)) / 2;
                // The U and V coefficients each sum to 0, so equal r, g and b give 128.
                picture.u[at] = to8(128.0 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255.0);
                picture.v[at] = to8(128.0 + (112.0 * r - 93.786 * g - 18.214 * b) / 255.0);
            } else {
                // Full-width chroma is averaged over each pair, subsampled chroma taken as it is.
                auto chroma = [&](const opj_image_comp_t& component) {
                    // A full-width component averages the pair. A subsampled one is read at the
                    // even x, which sampleAt divides by dx, so dx = 2 reads column cx.
                    if (component.dx == 1)
                        return to8((sample8(component, 2 * cx, y) + sample8(component, 2 * cx + 1, y)) / 2);
                    return to8(sample8(component, 2 * cx, y));
                };
                picture.u[at] = chroma(c[1]);
                picture.v[at] = chroma(c[2]);
            }
        }
    }
    return picture;
}

double psnr(const uint8_t* a, const uint8_t* b, size_t count)
{
    // An empty comparison returns 0.
    if (count == 0)
        return 0.0;
    double squared = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double difference = double(a[i]) - double(b[i]);
        squared += difference * difference;
    }
    if (squared == 0.0)
        return 1000.0;
    // For example, if every sample differs by 1, the mean squared error is 1 and the result is 10
    // log10(65025), about 48.1 dB.
    return 10.0 * std::log10(255.0 * 255.0 / (squared / double(count)));
}

}  // namespace tarn::test
