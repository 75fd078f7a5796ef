// VideoFrame: construction, copying and binding of the shared handle.

#include <tarn/video_frame.h>
#include <tarn/video_frame_qt.h>

namespace tarn {

// Default construction leaves d empty. Every reader then returns its fixed null result, and the
// setters create the implementation through bind().
VideoFrame::VideoFrame() = default;
// A copy shares its source's VideoFrameQt through the shared pointer, so a setter called on one
// handle is seen through the other. This holds only when d was already set at the time of the
// copy.
VideoFrame::VideoFrame(const VideoFrame& other) = default;
VideoFrame::VideoFrame(VideoFrame&& other) noexcept = default;
VideoFrame::~VideoFrame() = default;

VideoFrame& VideoFrame::operator=(const VideoFrame& other)
{
    // When both handles already share one implementation, the assignment is skipped and the
    // reference count is not touched.
    if (d != other.d)
        d = other.d;
    return *this;
}

VideoFrame& VideoFrame::operator=(VideoFrame&& other) noexcept
{
    // When both handles share one implementation, nothing is moved and other keeps its reference.
    if (d != other.d)
        d = std::move(other.d);
    return *this;
}

VideoFrame::VideoFrame(tarncodecs::DecodedFrame&& decoded)
    : d(std::make_shared<VideoFrameQt>(std::move(decoded)))
{
}

VideoFrame::VideoFrame(const QImage& image) : d(std::make_shared<VideoFrameQt>(image)) {}

// The implementation of other is copied into a temporary VideoFrameQt, or a default one is used
// for a null handle. VideoFrameQt then takes the metadata from it to go beside image's pixels.
VideoFrame::VideoFrame(QImage& image, const VideoFrame& other)
    : d(std::make_shared<VideoFrameQt>(image, other.d ? VideoFrameQt(*other.d) : VideoFrameQt()))
{
}

VideoFrame::VideoFrame(const tarn::Image& image) : d(std::make_shared<VideoFrameQt>(image)) {}

VideoFrame::VideoFrame(const QVideoFrame& y, const QVideoFrame& u, const QVideoFrame& v, const QVideoFrame& a,
                       TarnPixelFormat format)
    : d(std::make_shared<VideoFrameQt>(y, u, v, a, format))
{
}

VideoFrame::VideoFrame(const QVideoFrame& y, const QVideoFrame& u, const QVideoFrame& v, TarnPixelFormat format)
    : d(std::make_shared<VideoFrameQt>(y, u, v, format))
{
}

// The format is handed on by its numeric value as a QVideoFrame pixel format.
VideoFrame::VideoFrame(int bytes, int width, int height, int bytesPerLine, TarnPixelFormat format)
    : d(std::make_shared<VideoFrameQt>(bytes, QSize(width, height), bytesPerLine,
                                       static_cast<QVideoFrame::PixelFormat>(format)))
{
}

VideoFrame::VideoFrame(int bytes, int width, int height, int bytesPerLine, TarnPixelFormat format, int align)
    : d(std::make_shared<VideoFrameQt>(bytes, QSize(width, height), bytesPerLine,
                                       static_cast<QVideoFrame::PixelFormat>(format), align))
{
}

// Unlike the other byte-count forms, the format is passed unconverted. VideoFrameQt picks the
// per-plane format itself when separatePlanes is set.
VideoFrame::VideoFrame(int bytes, int width, int height, int bytesPerLine, TarnPixelFormat format, bool separatePlanes)
    : d(std::make_shared<VideoFrameQt>(bytes, QSize(width, height), bytesPerLine, format, separatePlanes))
{
}

VideoFrame::VideoFrame(int width, int height, TarnPixelFormat format, const BufferProperties& properties)
    : d(std::make_shared<VideoFrameQt>(width, height, format, properties))
{
}

// No alpha buffer is passed on; the three-buffer VideoFrameQt constructor sets only Y, U and V.
VideoFrame::VideoFrame(QAbstractVideoBuffer* y, QAbstractVideoBuffer* u, QAbstractVideoBuffer* v, const QSize& size,
                       TarnPixelFormat format)
    : d(std::make_shared<VideoFrameQt>(y, u, v, size, format))
{
}

VideoFrame::VideoFrame(QAbstractVideoBuffer* buffer, const QSize& size, TarnPixelFormat format)
    : d(std::make_shared<VideoFrameQt>(buffer, size, static_cast<QVideoFrame::PixelFormat>(format)))
{
}

// Moves an already built implementation into a fresh shared pointer, so the new handle shares it
// with no other handle.
VideoFrame VideoFrame::fromImplementation(VideoFrameQt&& frame)
{
    VideoFrame handle;
    handle.d = std::make_shared<VideoFrameQt>(std::move(frame));
    return handle;
}

// Creates an empty implementation on the first write so that setters work on a null handle. Such a
// handle still reports isNull() after setId, because the new implementation has no valid Y plane.
// setImage makes it non-null by marking the image as assigned.
VideoFrameQt& VideoFrame::bind()
{
    if (!d)
        d = std::make_shared<VideoFrameQt>();
    return *d;
}

void VideoFrame::setId(unsigned long long id) { bind().setId(id); }
void VideoFrame::setStreamId(unsigned int streamId) { bind().setStreamId(streamId); }
void VideoFrame::setColorRange(ColorRange range) { bind().setColorRange(range); }
void VideoFrame::setScale(unsigned short x, unsigned short y) { bind().setScale(x, y); }
void VideoFrame::setMaximalWidth(int width) { bind().setMaximalWidth(width); }
void VideoFrame::setMaximalHeight(int height) { bind().setMaximalHeight(height); }
void VideoFrame::setDecodingDurationNanoSecs(long long nanoSecs) { bind().setDecodingDurationNanoSecs(nanoSecs); }
void VideoFrame::setAttachedData(const QByteArray& data) { bind().setAttachedData(data); }
void VideoFrame::setImage(const tarn::Image& image) { bind().setImage(image); }
void VideoFrame::setViewName(const QByteArray& name) { bind().setViewName(name); }

// Converted through QString to UTF-8 bytes; viewNameStdString decodes them back the same way.
void VideoFrame::setViewName(const std::string& name)
{
    setViewName(QString::fromStdString(name).toUtf8());
}

// Goes through bind() so that a reference can be returned even from a null handle.
std::list<QRect>& VideoFrame::decorationsRectsRef()
{
    return bind().decorationsRectsRef();
}

// A null handle has no timings to hand out, so it returns a per-thread scratch object that is
// reset on each call. Writes through that reference reach no frame and are wiped by the next such
// call on the same thread.
tarn::RenderingTimings& VideoFrame::renderTimings() const
{
    if (d)
        return d->timingInfoRef();
    thread_local tarn::RenderingTimings scratch;
    scratch = tarn::RenderingTimings();
    return scratch;
}

}  // namespace tarn
