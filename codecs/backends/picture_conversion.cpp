/*
 * Converts pictures between pixel formats. convertPicture checks sizes and formats, then either
 * copies a same-format, same-range planar 8-bit picture plane by plane against the format's shape,
 * or goes through a cached libswscale context.
 */
#include "codecs/backends/picture_conversion.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace tarncodecs::_private {
namespace {

// Same-format copies of planar 8-bit layouts bypass the scaler (which would copy the same bytes).
bool isPlanar8Bit(AVPixelFormat format)
{
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    // Palette, hardware and bitstream formats are refused. Every component must be 8 bits deep
    // with a step of 1 byte.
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
    return tarn::planes::swsReadable(source) && tarn::planes::swsWritable(target);
}

bool convertPicture(tarn::planes::SwsCache& scaler, const tarn::planes::SwsSource& source,
                    const tarn::planes::SwsTarget& target, int flags)
{
    // Sizes must match exactly: no scaling is done.
    if (source.width != target.width || source.height != target.height || !canConvert(source.format, target.format))
        return false;
    // Same layout and levels: a plain copy.
    if (source.format == target.format && source.range == target.range && isPlanar8Bit(target.format)) {
        tarn::planes::PictureShape shape;
        if (!tarn::planes::describePicture(target.format, target.width, target.height, shape))
            return false;
        for (int plane = 0; plane < shape.planeCount; ++plane) {
            // A mismatched plane returns false, and the planes copied before it stay written.
            if (target.planes[plane].rows() != shape.planes[plane].rows ||
                target.planes[plane].rowBytes() != shape.planes[plane].rowBytes ||
                !tarn::planes::copyRows(source.planes[plane], target.planes[plane]))
                return false;
        }
        return true;
    }
    SwsContext* context = tarn::planes::swsCachedContext(scaler, source, target, flags);
    // A null context from the cache returns false.
    return context && tarn::planes::swsConvert(context, source, target);
}

}  // namespace tarncodecs::_private
