// VideoFrame::save: the whole frame rendered to RGB and written by Qt's image writers.

#include <tarn/video_frame.h>

#include <QImage>

namespace tarn {

void VideoFrame::save(const QString& fileName) const
{
    if (!d || !isValid())
        return;
    // convertToQImage maps the frame read-only when it is not mapped and unmaps it again; a mapped frame
    // stays mapped.
    const QImage rendered = convertToQImage(Format_Invalid, 0, 0, -1, -1, width(), height(), 0, 0, 0, 0);
    if (rendered.isNull())
        return;
    rendered.convertToFormat(QImage::Format_ARGB32).save(fileName);
}

}  // namespace tarn
