/*
 * Runs sws_scale into caller planes, writing directly only when every plane has room for
 * libswscale's row overshoot, and otherwise converting into padded temporaries and copying just
 * the visible bytes back. PaddedSource gives the same slack on the read side by copying a packed
 * picture into zeroed, padded rows. swsCanRead and swsCanWrite check a format against both the
 * pixel-format table and libswscale before anything is built for it.
 */
#include "codecs/frames/sws_slack.h"

#include <cstring>
#include <memory>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace tarn::frameops {
namespace {

struct AvFreeDeleter {
    void operator()(uint8_t* p) const { av_free(p); }
};

bool knownFormat(int format)
{
    // The range test comes first so av_pix_fmt_desc_get is only asked about values inside the
    // enum.
    return format > AV_PIX_FMT_NONE && format < AV_PIX_FMT_NB &&
           av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format)) != nullptr;
}

struct PlaneShape {
    int lineBytes = 0;
    int rows = 0;
};

}  // namespace

bool swsCanRead(int format)
{
    return knownFormat(format) && sws_isSupportedInput(static_cast<AVPixelFormat>(format)) > 0;
}

bool swsCanWrite(int format)
{
    return knownFormat(format) && sws_isSupportedOutput(static_cast<AVPixelFormat>(format)) > 0;
}

int paddedStride(int width, int bytesPerPixel)
{
    // Computed in 64 bits and rounded up to 64: width 100 at 4 bytes gives 400 + 64 = 464, stored
    // as 512.
    const int64_t bytes = static_cast<int64_t>(width) * bytesPerPixel + kSwsRowSlackBytes;
    return static_cast<int>((bytes + 63) & ~int64_t{63});
}

void PaddedSource::Free::operator()(uint8_t* memory) const
{
    av_free(memory);
}

PaddedSource::PaddedSource(const uint8_t* data, int stride, int rowBytes, int rows)
{
    // Bad arguments leave the object empty: data() null and stride 0.
    if (!data || rowBytes < 1 || rows < 1 || stride < rowBytes)
        return;
    const int padded = paddedStride(rowBytes, 1);
    const size_t bytes = static_cast<size_t>(padded) * static_cast<size_t>(rows) + kSwsRowSlackBytes;
    // Zero-filled, so the slack bytes libswscale reads past each row are zeros rather than
    // leftover heap contents.
    m_memory.reset(static_cast<uint8_t*>(av_mallocz(bytes)));
    if (!m_memory)
        return;
    m_stride = padded;
    for (int row = 0; row < rows; ++row)
        std::memcpy(m_memory.get() + static_cast<size_t>(row) * padded,
                    data + static_cast<int64_t>(row) * stride, static_cast<size_t>(rowBytes));
}

bool scaleWithRowSlack(SwsContext* context, const uint8_t* const source[4], const int sourceStride[4],
                       int sourceRows, AVPixelFormat targetFormat, int targetWidth, int targetHeight,
                       const SwsTargetPlane target[4])
{
    if (!context || !knownFormat(targetFormat) || targetWidth < 1 || targetHeight < 1 || sourceRows < 1)
        return false;
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(targetFormat);
    const int planes = av_pix_fmt_count_planes(targetFormat);
    int lines[4] = {};
    if (planes < 1 || planes > 4 || av_image_fill_linesizes(lines, targetFormat, targetWidth) < 0)
        return false;

    PlaneShape shape[4];
    bool direct = true;
    for (int i = 0; i < planes; ++i) {
        const bool chroma = (i == 1 || i == 2);
        shape[i].lineBytes = lines[i];
        // Planes 1 and 2 are chroma and get rounded-up shifted heights (height 5 at 4:2:0 gives 3
        // rows); any fourth plane, such as alpha, keeps the full height.
        shape[i].rows = chroma ? AV_CEIL_RSHIFT(targetHeight, descriptor->log2_chroma_h) : targetHeight;
        if (!target[i].data || target[i].stride < shape[i].lineBytes)
            return false;
        // The last row's start plus its line plus the slack. A negative writableBytes is always
        // below this, so such a plane forces the temporary path.
        const int64_t needed = static_cast<int64_t>(shape[i].rows - 1) * target[i].stride +
                               shape[i].lineBytes + kSwsRowSlackBytes;
        if (target[i].stride < shape[i].lineBytes + kSwsRowSlackBytes || target[i].writableBytes < needed)
            direct = false;
    }

    if (direct) {
        uint8_t* out[4] = {};
        int outStride[4] = {};
        for (int i = 0; i < planes; ++i) {
            out[i] = target[i].data;
            outStride[i] = target[i].stride;
        }
        // sws_scale reports errors with a negative return.
        return sws_scale(context, source, sourceStride, 0, sourceRows, out, outStride) >= 0;
    }

    // Padded temporary per plane, then the visible bytes of each row into the caller's planes.
    std::unique_ptr<uint8_t, AvFreeDeleter> temporary[4];
    uint8_t* out[4] = {};
    int outStride[4] = {};
    for (int i = 0; i < planes; ++i) {
        outStride[i] = paddedStride(shape[i].lineBytes, 1);
        const size_t bytes = static_cast<size_t>(outStride[i]) * static_cast<size_t>(shape[i].rows) +
                             kSwsRowSlackBytes;
        temporary[i].reset(static_cast<uint8_t*>(av_malloc(bytes)));
        if (!temporary[i])
            return false;
        out[i] = temporary[i].get();
    }
    if (sws_scale(context, source, sourceStride, 0, sourceRows, out, outStride) < 0)
        return false;
    // Only lineBytes per row go back, so the caller's bytes right of each line and past the last
    // row stay untouched.
    for (int i = 0; i < planes; ++i) {
        for (int row = 0; row < shape[i].rows; ++row)
            std::memcpy(target[i].data + static_cast<int64_t>(row) * target[i].stride,
                        out[i] + static_cast<int64_t>(row) * outStride[i], static_cast<size_t>(shape[i].lineBytes));
    }
    return true;
}

}  // namespace tarn::frameops
