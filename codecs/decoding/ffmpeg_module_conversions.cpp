// The static QImage <-> VideoFrame conversions of FFmpegModule.

#include <tarn/ffmpeg_module.h>

#include <tarn/video_frame.h>
#include <tarn/video_frame_qt.h>

#include "codecs/frames/frame_formats.h"
#include "codecs/frames/plane_access.h"
#include "codecs/planes/swscale_rows.h"

namespace tarn {
namespace {

// A coordinate as the conversions read it: negative counts from the far edge, still negative is 0.
int resolvePosition(int position, int extent)
{
    const int64_t resolved = position < 0 ? int64_t{extent} + position : position;
    return resolved < 0 ? 0 : static_cast<int>(resolved);
}

// One conversion between the two pictures (their sizes, formats and colour ranges) with a context of its
// own and libswscale's default filter (flags 0).
bool convertOnce(const planes::SwsSource& source, const planes::SwsTarget& target)
{
    planes::SwsCache cache;
    SwsContext* context = planes::swsCachedContext(cache, source, target, 0);
    return context && planes::swsConvert(context, source, target);
}

}  // namespace

bool FFmpegModule::qimageToVideoFrame(const QImage& image, VideoFrame& frame, QPoint position)
{
    if (image.isNull() || frame.isNull() || frame.mapMode() == VideoFrame::ReadOnly)
        return false;
    const AVPixelFormat source = frameops::layoutOfImage(image.format());
    const AVPixelFormat target = frameops::planarLayoutOf(frame.pixelFormat());
    if (source == AV_PIX_FMT_NONE || target == AV_PIX_FMT_NONE)
        return false;

    const bool wasMapped = frame.isMapped();
    if (!wasMapped && !frame.map(VideoFrame::WriteOnly))
        return false;
    // The image must fit at the position, in every plane and inside the planes' memory: nothing is
    // written outside the frame. Its rows are read from padded copies whose slack repeats each row's last
    // pixel, and the frame is written through scratch rows (libswscale's overshoot never reaches it).
    const int x = resolvePosition(position.x(), frame.width());
    const int y = resolvePosition(position.y(), frame.height());
    planes::SwsTarget output;
    planes::SwsSource input;
    input.format = source;
    input.width = image.width();
    input.height = image.height();
    input.planes[0] = frameops::imageView(image);
    input.padding = planes::SourcePadding::RepeatEdge;
    bool drawn = frameops::framePicture(*frame.impl(), target, x, y, image.width(), image.height(), false, output);
    if (drawn) {
        // The image's colours in the frame's colour range (output.range).
        drawn = convertOnce(input, output);
    }
    if (!wasMapped)
        frame.unmap();
    return drawn;
}

bool FFmpegModule::videoFrameToQImage(const VideoFrame& frame, QImage& image)
{
    if (!frame.isValid() || !frame.isMapped())
        return false;
    const AVPixelFormat source = frameops::planarLayoutOf(frame.pixelFormat());
    const AVPixelFormat target = frameops::layoutOfImage(image.format());
    if (source == AV_PIX_FMT_NONE || target == AV_PIX_FMT_NONE || image.width() < 1 || image.height() < 1)
        return false;

    // The whole frame, inside its planes' memory; the image is written through scratch rows so that its
    // line padding keeps its bytes.
    planes::SwsSource input;
    if (!frameops::framePicture(*frame.impl(), source, 0, 0, frame.width(), frame.height(), input))
        return false;
    planes::SwsTarget output;
    output.format = target;
    output.width = image.width();
    output.height = image.height();
    output.planes[0] = frameops::imageView(image);
    // The frame's samples read in its colour range (input.range).
    return convertOnce(input, output);
}

}  // namespace tarn
