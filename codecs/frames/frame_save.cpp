// VideoFrame::save: the whole frame rendered to ARGB by the FFmpeg module's frame-to-image conversion
// (libswscale's default filter) and written by Qt's image writers.

#include <tarn/ffmpeg_module.h>
#include <tarn/video_frame.h>

#include <QImage>

namespace tarn {

void VideoFrame::save(const QString& fileName) const
{
    if (!d || !isValid())
        return;
    // A frame that is not mapped is mapped for reading here and unmapped again; a mapped one stays mapped.
    const bool mappedHere = !isMapped();
    if (mappedHere && !map())
        return;
    QImage image(width(), height(), QImage::Format_ARGB32);
    const bool rendered = !image.isNull() && FFmpegModule::videoFrameToQImage(*this, image);
    if (mappedHere)
        unmap();
    if (rendered)
        image.save(fileName);
}

}  // namespace tarn
