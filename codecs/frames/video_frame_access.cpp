// VideoFrame: reading and mapping members, forwarded to the implementation with fixed null-handle results.

#include <tarn/video_frame.h>
#include <tarn/video_frame_qt.h>

namespace tarn {
namespace {

// The one null image that imageRef() of every null handle refers to.
const tarn::Image kNullImage;

}  // namespace

// A null handle counts as null and as invalid; otherwise both answers come from the
// implementation.
bool VideoFrame::isNull() const { return !d || d->isNull(); }
bool VideoFrame::isValid() const { return d && d->isValid(); }
unsigned long long VideoFrame::id() const { return d ? d->id() : 0; }
unsigned int VideoFrame::streamId() const { return d ? d->streamId() : 0; }
// A null handle reports studio range.
ColorRange VideoFrame::colorRange() const { return d ? d->colorRange() : ColorRange::Studio; }
unsigned short VideoFrame::getScaleX() const { return d ? d->getScaleX() : 0; }
unsigned short VideoFrame::getScaleY() const { return d ? d->getScaleY() : 0; }
int VideoFrame::maximalWidth() const { return d ? d->maximalWidth() : 0; }
int VideoFrame::maximalHeight() const { return d ? d->maximalHeight() : 0; }
long long VideoFrame::decodingDurationNanoSecs() const { return d ? d->decodingDurationNanoSecs() : 0; }
int VideoFrame::width() const { return d ? d->width() : 0; }
int VideoFrame::height() const { return d ? d->height() : 0; }
int VideoFrame::widthY() const { return d ? d->widthY() : 0; }
int VideoFrame::heightY() const { return d ? d->heightY() : 0; }
int VideoFrame::widthU() const { return d ? d->widthU() : 0; }
int VideoFrame::heightU() const { return d ? d->heightU() : 0; }
int VideoFrame::widthV() const { return d ? d->widthV() : 0; }
int VideoFrame::heightV() const { return d ? d->heightV() : 0; }
int VideoFrame::widthA() const { return d ? d->widthA() : 0; }
int VideoFrame::heightA() const { return d ? d->heightA() : 0; }
// The unsuffixed bytesPerLine, mappedBytes and bits forward to the Y plane's values.
int VideoFrame::bytesPerLine() const { return d ? d->bytesPerLineY() : 0; }
int VideoFrame::bytesPerLineY() const { return d ? d->bytesPerLineY() : 0; }
int VideoFrame::bytesPerLineU() const { return d ? d->bytesPerLineU() : 0; }
int VideoFrame::bytesPerLineV() const { return d ? d->bytesPerLineV() : 0; }
int VideoFrame::bytesPerLineA() const { return d ? d->bytesPerLineA() : 0; }
int VideoFrame::mappedBytes() const { return d ? d->mappedBytesY() : 0; }
int VideoFrame::mappedBytesY() const { return d ? d->mappedBytesY() : 0; }
int VideoFrame::mappedBytesU() const { return d ? d->mappedBytesU() : 0; }
int VideoFrame::mappedBytesV() const { return d ? d->mappedBytesV() : 0; }
int VideoFrame::mappedBytesA() const { return d ? d->mappedBytesA() : 0; }
uchar* VideoFrame::bits() const { return d ? d->bitsY() : nullptr; }
uchar* VideoFrame::bitsY() const { return d ? d->bitsY() : nullptr; }
uchar* VideoFrame::bitsU() const { return d ? d->bitsU() : nullptr; }
uchar* VideoFrame::bitsV() const { return d ? d->bitsV() : nullptr; }
uchar* VideoFrame::bitsA() const { return d ? d->bitsA() : nullptr; }

// Row y begins y lines of bytesPerLineY past the plane start; for example, y = 3 with 1920-byte
// lines gives bits + 5760. The product is taken in ptrdiff_t so that a large row times a large
// line size does not overflow int. The caller keeps y within the plane's rows, and null comes back
// when the plane has no bits.
uchar* VideoFrame::lineY(int y) const
{
    uchar* plane = bitsY();
    return plane ? plane + static_cast<ptrdiff_t>(y) * bytesPerLineY() : nullptr;
}

uchar* VideoFrame::lineU(int y) const
{
    uchar* plane = bitsU();
    return plane ? plane + static_cast<ptrdiff_t>(y) * bytesPerLineU() : nullptr;
}

uchar* VideoFrame::lineV(int y) const
{
    uchar* plane = bitsV();
    return plane ? plane + static_cast<ptrdiff_t>(y) * bytesPerLineV() : nullptr;
}

// A null handle reports Format_Invalid.
VideoFrame::TarnPixelFormat VideoFrame::pixelFormat() const { return d ? d->pixelFormat() : Format_Invalid; }
bool VideoFrame::areSeparatePlanes() const { return d && d->areSeparatePlanes(); }
bool VideoFrame::isMapped() { return d && d->isMapped(); }
bool VideoFrame::isMapped() const { return d && d->isMapped(); }

// The implementation's mode is converted to MapMode by its numeric value; a null handle reports
// NotMapped.
VideoFrame::MapMode VideoFrame::mapMode() const
{
    return d ? static_cast<MapMode>(d->mapMode()) : NotMapped;
}

QByteArray VideoFrame::attachedData() const { return d ? d->attachedData() : QByteArray(); }

// With a null handle, out is returned untouched rather than cleared, so it keeps whatever it held.
QByteArray& VideoFrame::attachedData(QByteArray& out) const
{
    return d ? d->attachedData(out) : out;
}

tarn::Image VideoFrame::image() const { return d ? d->image() : tarn::Image(); }
// A null handle gets a reference to the file's single null image, which lives for the whole
// program. Otherwise the reference points into the implementation and lasts as long as the
// implementation does.
const tarn::Image& VideoFrame::imageRef() const { return d ? d->imageRef() : kNullImage; }
bool VideoFrame::isNullImage() const { return !d || d->isNullImage(); }
bool VideoFrame::isValidImage() const { return d && d->isValidImage(); }
QByteArray VideoFrame::viewName() const { return d ? d->viewName() : QByteArray(); }

// Decodes the UTF-8 view name; a null handle gives an empty string.
std::string VideoFrame::viewNameStdString() const
{
    return QString::fromUtf8(viewName()).toStdString();
}

int VideoFrame::xPosPlaneUV(int x) const { return d ? d->xPosPlaneUV(x) : 0; }
int VideoFrame::yPosPlaneUV(int y) const { return d ? d->yPosPlaneUV(y) : 0; }

// The mode is passed on by its numeric value as a QAbstractVideoBuffer mode. A null handle cannot
// be mapped and returns false.
bool VideoFrame::map(MapMode mode)
{
    return d && d->map(static_cast<QAbstractVideoBuffer::MapMode>(mode));
}

// The const form maps read-only through the implementation's const map().
bool VideoFrame::map() const { return d && d->map(); }

// An existing mapping counts as success whatever mode it was made in; only an unmapped frame is
// mapped with mode.
bool VideoFrame::mapIfNotMapped(MapMode mode)
{
    return d && (d->isMapped() || d->map(static_cast<QAbstractVideoBuffer::MapMode>(mode)));
}

bool VideoFrame::mapIfNotMapped() const { return d && (d->isMapped() || d->map()); }

void VideoFrame::unmap()
{
    if (d)
        d->unmap();
}

// The cast selects VideoFrameQt's const unmap, which calls unmap on each plane without first
// asking whether it is mapped.
void VideoFrame::unmap() const
{
    if (d)
        static_cast<const VideoFrameQt&>(*d).unmap();
}

}  // namespace tarn
