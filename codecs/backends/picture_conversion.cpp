#include "codecs/backends/picture_conversion.h"

#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace tarncodecs::_private {
namespace {

// Past-the-width writes reach at most 56 bytes; rows of the temporary get this much slack.
constexpr int kRowSlack = 64;

struct FreeDeleter {
    void operator()(uint8_t* block) const { std::free(block); }
};

int planeRows(const AVPixFmtDescriptor* descriptor, int plane, int height)
{
    const bool chroma = plane == 1 || plane == 2;
    return chroma ? AV_CEIL_RSHIFT(height, descriptor->log2_chroma_h) : height;
}

// Plain row copies: measured faster here than non-temporal stores for decoded pictures, whose source rows
// are often still in the caches.
void copyRows(uint8_t* target, int targetStride, const uint8_t* source, int sourceStride, int rowBytes, int rows)
{
    if (targetStride == sourceStride && targetStride == rowBytes) {
        std::memcpy(target, source, static_cast<size_t>(rowBytes) * static_cast<size_t>(rows));
        return;
    }
    for (int row = 0; row < rows; ++row) {
        std::memcpy(target + static_cast<ptrdiff_t>(row) * targetStride,
                    source + static_cast<ptrdiff_t>(row) * sourceStride, static_cast<size_t>(rowBytes));
    }
}

// Same-format copies of planar 8-bit layouts bypass the scaler (which would copy the same bytes).
bool isPlanar8Bit(const AVPixFmtDescriptor* descriptor)
{
    if (!descriptor || !(descriptor->flags & AV_PIX_FMT_FLAG_PLANAR) ||
        (descriptor->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM)))
        return false;
    for (int i = 0; i < descriptor->nb_components; ++i) {
        if (descriptor->comp[i].depth != 8 || descriptor->comp[i].step != 1)
            return false;
    }
    return true;
}

}  // namespace

bool canConvert(AVPixelFormat source, AVPixelFormat target)
{
    return source != AV_PIX_FMT_NONE && target != AV_PIX_FMT_NONE && sws_isSupportedInput(source) > 0 &&
           sws_isSupportedOutput(target) > 0;
}

bool convertPicture(ffmpeg::SwsContextPtr& scaler, const PicturePlanes& source, AVPixelFormat sourceFormat,
                    const MutablePicturePlanes& target, AVPixelFormat targetFormat, int width, int height,
                    int flags)
{
    if (width <= 0 || height <= 0 || !canConvert(sourceFormat, targetFormat))
        return false;
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(targetFormat);
    if (sourceFormat == targetFormat && isPlanar8Bit(descriptor)) {
        const int planes = av_pix_fmt_count_planes(targetFormat);
        for (int plane = 0; plane < planes; ++plane) {
            if (!source.data[plane] || !target.data[plane])
                return false;
        }
        for (int plane = 0; plane < planes; ++plane) {
            copyRows(target.data[plane], target.stride[plane], source.data[plane], source.stride[plane],
                     av_image_get_linesize(targetFormat, width, plane), planeRows(descriptor, plane, height));
        }
        return true;
    }
    SwsContext* context = sws_getCachedContext(scaler.release(), width, height, sourceFormat, width, height,
                                               targetFormat, flags, nullptr, nullptr, nullptr);
    scaler.reset(context);
    if (!context)
        return false;

    if (sourceFormat == targetFormat) {
        // A same-format conversion is a plane copy that stays within the rows.
        return sws_scale(context, source.data, source.stride, 0, height, target.data, target.stride) == height;
    }

    const int planes = av_pix_fmt_count_planes(targetFormat);
    if (!descriptor || planes <= 0 || planes > 4)
        return false;
    int rowBytes[4] = {0, 0, 0, 0};
    int paddedStride[4] = {0, 0, 0, 0};
    size_t offsets[4] = {0, 0, 0, 0};
    size_t total = 0;
    for (int plane = 0; plane < planes; ++plane) {
        rowBytes[plane] = av_image_get_linesize(targetFormat, width, plane);
        if (rowBytes[plane] <= 0)
            return false;
        paddedStride[plane] = (rowBytes[plane] + kRowSlack + 63) & ~63;
        offsets[plane] = total;
        total += static_cast<size_t>(paddedStride[plane]) * static_cast<size_t>(planeRows(descriptor, plane, height));
    }
    std::unique_ptr<uint8_t, FreeDeleter> block(static_cast<uint8_t*>(std::malloc(total + kRowSlack)));
    if (!block)
        return false;
    uint8_t* padded[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int plane = 0; plane < planes; ++plane)
        padded[plane] = block.get() + offsets[plane];

    if (sws_scale(context, source.data, source.stride, 0, height, padded, paddedStride) != height)
        return false;
    for (int plane = 0; plane < planes; ++plane) {
        const int rows = planeRows(descriptor, plane, height);
        for (int row = 0; row < rows; ++row) {
            std::memcpy(target.data[plane] + static_cast<ptrdiff_t>(row) * target.stride[plane],
                        padded[plane] + static_cast<ptrdiff_t>(row) * paddedStride[plane],
                        static_cast<size_t>(rowBytes[plane]));
        }
    }
    return true;
}

}  // namespace tarncodecs::_private
