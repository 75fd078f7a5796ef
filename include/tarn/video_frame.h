#pragma once

/// VideoFrame: the shared handle through which the library hands out pictures.

#include <list>
#include <memory>
#include <string>

#include <QAbstractVideoBuffer>
#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVideoFrame>

#include <tarn/codec_types.h>
#include <tarn/color_range.h>
#include <tarn/export.h>
#include <tarn/memory_video_buffer.h>
#include <tarn/pixel_format.h>
#include <tarn/util/image.h>
#include <tarn/util/rect.h>
#include <tarn/util/timers.h>
#include <tarn/video_frame_qt.h>

namespace tarn {

class ScaleContext;

/// A small value type with reference semantics: one shared pointer to a VideoFrameQt. Copying makes a
/// second handle to the same picture and metadata (no pixel copy, no allocation beyond the shared count);
/// a change through one handle is seen through all. Pixel copies come only from clone and copy.
///
/// A default handle is null (no implementation). Reading members return fixed values on a null handle
/// (0, null, false, Format_Invalid, empty); writing members first give a null handle an implementation of
/// its own; frame-returning operations on a null handle return a null handle.
///
/// Threads: handles may be copied, assigned and destroyed on different threads (atomic count). Handles
/// sharing one implementation must not be written (or mapped) from two threads at once.
class TARN_CODECS_EXPORT VideoFrame : public PixelFormats {
public:
    /// The values of QAbstractVideoBuffer::MapMode, passed on as that number.
    enum MapMode {
        NotMapped = 0,
        ReadOnly = 1,
        WriteOnly = 2,
        ReadWrite = 3,
    };

    // ---- Construction, copy, identity -----------------------------------------------------------------

    /// Null handle.
    VideoFrame();
    VideoFrame(const VideoFrame& other);  ///< Shares other's implementation.
    VideoFrame(VideoFrame&& other) noexcept;  ///< Takes other's reference; other becomes null.
    /// Assignment from a handle sharing the same implementation does nothing.
    VideoFrame& operator=(const VideoFrame& other);
    VideoFrame& operator=(VideoFrame&& other) noexcept;  ///< Takes other's reference.
    /// Drops this reference; the last one destroys the implementation.
    ~VideoFrame();

    /// Equal when both share one implementation (two null handles are equal).
    bool operator==(const VideoFrame& other) const { return d == other.d; }
    bool operator!=(const VideoFrame& other) const { return d != other.d; }  ///< Not operator==.

    /// Takes over a back end's decoded picture (see VideoFrameQt(DecodedFrame&&)).
    explicit VideoFrame(tarncodecs::DecodedFrame&& decoded);
    /// Single-plane frame sharing a copy of the image.
    explicit VideoFrame(const QImage& image);
    /// Frame borrowing `image`'s pixels, with identity data from `other` (defaults when `other` is null).
    /// The caller keeps `image` alive and unchanged in geometry for the frame's whole life.
    VideoFrame(QImage& image, const VideoFrame& other);
    /// No planes; the image is stored (the frame stays null).
    explicit VideoFrame(const tarn::Image& image);
    /// Separate-plane frames sharing the given planes.
    VideoFrame(const QVideoFrame& y, const QVideoFrame& u, const QVideoFrame& v, const QVideoFrame& a,
               TarnPixelFormat format);
    /// As above, no alpha plane.
    VideoFrame(const QVideoFrame& y, const QVideoFrame& u, const QVideoFrame& v, TarnPixelFormat format);
    /// Single plane, Qt-allocated, format used as QVideoFrame::PixelFormat.
    VideoFrame(int bytes, int width, int height, int bytesPerLine, TarnPixelFormat format);
    /// Single plane over an aligned MemoryVideoBuffer.
    VideoFrame(int bytes, int width, int height, int bytesPerLine, TarnPixelFormat format, int align);
    /// Qt-allocated planes (see VideoFrameQt(int, const QSize&, int, TarnPixelFormat, bool)).
    VideoFrame(int bytes, int width, int height, int bytesPerLine, TarnPixelFormat format, bool separatePlanes);
    /// Four aligned planes (see VideoFrameQt(int, int, TarnPixelFormat, const BufferProperties&)).
    VideoFrame(int width, int height, TarnPixelFormat format, const BufferProperties& properties);
    /// Separate-plane frame taking the three buffers over (created with `new`).
    VideoFrame(QAbstractVideoBuffer* y, QAbstractVideoBuffer* u, QAbstractVideoBuffer* v, const QSize& size,
               TarnPixelFormat format);
    /// Single-plane frame taking the buffer over; format used as QVideoFrame::PixelFormat.
    VideoFrame(QAbstractVideoBuffer* buffer, const QSize& size, TarnPixelFormat format);

    // ---- Reading (values shown are those of a null handle) ---------------------------------------------

    bool isNull() const;         ///< true
    bool isValid() const;        ///< false; true when planeY is a valid QVideoFrame
    unsigned long long id() const;                 ///< 0
    unsigned int streamId() const;                 ///< 0
    unsigned short getScaleX() const;              ///< 0
    unsigned short getScaleY() const;              ///< 0
    int maximalWidth() const;                      ///< 0
    int maximalHeight() const;                     ///< 0
    long long decodingDurationNanoSecs() const;    ///< 0
    int width() const;                             ///< 0 (of planeY)
    int height() const;                            ///< 0
    int widthY() const;  ///< 0 on a null handle.
    int heightY() const;  ///< 0
    int widthU() const;  ///< 0
    int heightU() const;  ///< 0
    int widthV() const;  ///< 0
    int heightV() const;  ///< 0
    int widthA() const;  ///< 0
    int heightA() const;  ///< 0
    int bytesPerLine() const;                      ///< same as bytesPerLineY(); 0 while unmapped
    int bytesPerLineY() const;  ///< 0; 0 while unmapped
    int bytesPerLineU() const;  ///< 0
    int bytesPerLineV() const;  ///< 0
    int bytesPerLineA() const;  ///< 0
    int mappedBytes() const;                       ///< of planeY
    int mappedBytesY() const;  ///< 0; 0 while unmapped
    int mappedBytesU() const;  ///< 0
    int mappedBytesV() const;  ///< 0
    int mappedBytesA() const;  ///< 0
    uchar* bits() const;                           ///< null; null too while unmapped
    uchar* bitsY() const;  ///< null; null while unmapped
    uchar* bitsU() const;  ///< null
    uchar* bitsV() const;  ///< null
    uchar* bitsA() const;  ///< null
    /// Plane bits plus y rows; null on a null handle or an unmapped plane.
    uchar* lineY(int y) const;
    uchar* lineU(int y) const;  ///< As lineY, U plane.
    uchar* lineV(int y) const;  ///< As lineY, V plane.
    TarnPixelFormat pixelFormat() const;           ///< Format_Invalid
    bool areSeparatePlanes() const;                ///< false
    bool isMapped();                               ///< false
    bool isMapped() const;                         ///< false
    MapMode mapMode() const;                       ///< NotMapped
    QByteArray attachedData() const;               ///< empty
    /// Assigns the attached data into `out` and returns it; `out` unchanged on a null handle.
    QByteArray& attachedData(QByteArray& out) const;
    tarn::Image image() const;                     ///< null image
    /// Reference to the implementation's image; on a null handle to one process-wide null image.
    const tarn::Image& imageRef() const;
    bool isNullImage() const;                      ///< true
    bool isValidImage() const;                     ///< false
    QByteArray viewName() const;                   ///< empty
    /// viewName() read as UTF-8.
    std::string viewNameStdString() const;         ///< empty
    int xPosPlaneUV(int x) const;                  ///< 0
    int yPosPlaneUV(int y) const;                  ///< 0
    /// Levels of the YUV samples (see VideoFrameQt::colorRange): what the decoder reported for decoded
    /// frames, Studio for frames made otherwise unless set. Studio on a null handle.
    ColorRange colorRange() const;

    /// The implementation's decoration list; binds a null handle first.
    std::list<QRect>& decorationsRectsRef();
    /// The implementation's rendering timings. On a null handle (which cannot be bound from a const
    /// member) a per-thread scratch record reset to defaults is returned instead.
    tarn::RenderingTimings& renderTimings() const;

    // ---- Writing (a null handle is bound to a new default implementation first) ------------------------

    void setId(unsigned long long id);  ///< See VideoFrameQt::setId.
    void setStreamId(unsigned int streamId);  ///< See VideoFrameQt::setStreamId.
    void setScale(unsigned short x, unsigned short y);  ///< See VideoFrameQt::setScale.
    void setMaximalWidth(int width);  ///< Stored only.
    void setMaximalHeight(int height);  ///< Stored only.
    void setDecodingDurationNanoSecs(long long nanoSecs);  ///< Decoding time in nanoseconds.
    void setAttachedData(const QByteArray& data);  ///< Caller data carried with the frame.
    void setImage(const tarn::Image& image);  ///< Stores the image and marks it assigned.
    void setViewName(const QByteArray& name);  ///< Stored only.
    /// Stores the text as UTF-8 bytes.
    void setViewName(const std::string& name);
    /// Says which levels the samples are in, for frames a host fills itself (see
    /// VideoFrameQt::setColorRange); changes no sample.
    void setColorRange(ColorRange range);

    // ---- Mapping (false or nothing on a null handle) ----------------------------------------------------

    bool map(MapMode mode);  ///< See VideoFrameQt::map; false on a null handle.
    /// Maps read-only.
    bool map() const;
    /// True when already mapped, else map(mode).
    bool mapIfNotMapped(MapMode mode);
    bool mapIfNotMapped() const;  ///< mapIfNotMapped with ReadOnly.
    void unmap();  ///< See VideoFrameQt::unmap().
    void unmap() const;  ///< See VideoFrameQt::unmap() const.

    // ---- Plane geometry ---------------------------------------------------------------------------------

    static QString pixelFormatName(TarnPixelFormat format);  ///< Same as tarn::pixelFormatName.
    static QSize planeUVSize(const QSize& size, TarnPixelFormat format);  ///< See VideoFrameQt::planeUVSize.
    /// VideoFrameQt::planeUVGeometry on a width and height held in two integers.
    static bool planeUVGeometry(int& bytes, int& width, int& height, int& bytesPerLine, TarnPixelFormat& format);

    // ---- Operations ---------------------------------------------------------------------------------------
    // Implemented in their own source files (frame operations, scaling, QImage conversion). On a null handle
    // the frame-returning ones return a null handle, convertToQImage a null QImage, scaleTo false, and the
    // fills do nothing.

    VideoFrame clone(const BufferProperties& properties) const;  ///< New handle to VideoFrameQt::clone(properties).
    VideoFrame clone(int align, bool withAlpha) const;  ///< New handle to VideoFrameQt::clone(align, withAlpha).
    /// New handle to VideoFrameQt::copy.
    VideoFrame copy(int x, int y, int w, int h, const BufferProperties& properties, bool fillOutside) const;
    /// VideoFrameQt::convertToFormat; a null handle when it fails.
    VideoFrame convertToFormat(TarnPixelFormat format) const;
    /// See VideoFrameQt::convertToQImage.
    QImage convertToQImage(TarnPixelFormat format, int x, int y, int w, int h, int imageWidth, int imageHeight,
                           int numX, int denX, int numY, int denY) const;
    /// VideoFrameQt::scaleTo; false when either handle is null.
    bool scaleTo(VideoFrame& target, ScaleContext& context, int x, int y, int w, int h) const;
    bool scaleTo(VideoFrame& target, int x, int y, int w, int h) const;  ///< As above with a one-call context.
    /// Blends `overlay` into this frame at (x, y); false on every refusal, both frames left unmapped. An
    /// overlay in the other colour range is taken to this frame's levels first (the overlay is not changed).
    bool alphaBlending(int x, int y, const VideoFrame& overlay, int alpha);
    void fillRgb(unsigned int rgb, const tarn::Rect& rect);  ///< See VideoFrameQt::fillRgb.
    /// Clips the rectangle to the frame first.
    void fillYuv(unsigned int yuv, const tarn::Rect& rect);
    void fillY(unsigned char value, const tarn::Rect& rect);  ///< See VideoFrameQt::fillY.
    void fillU(unsigned char value, const tarn::Rect& rect);  ///< See VideoFrameQt::fillU.
    void fillV(unsigned char value, const tarn::Rect& rect);  ///< See VideoFrameQt::fillV.
    /// Writes the frame as an image file (format from the suffix): an ARGB32 image of the frame's size filled
    /// by FFmpegModule::videoFrameToQImage (libswscale's default filter, the frame's colour range). A frame that is not mapped is
    /// mapped for reading and unmapped again. Failures are not reported.
    void save(const QString& fileName) const;

    /// The implementation, or null. For the library's own operations and for hosts that need the
    /// implementation's setters (timer, load time).
    VideoFrameQt* impl() const { return d.get(); }
    /// A new handle owning `frame` (moved into a fresh implementation).
    static VideoFrame fromImplementation(VideoFrameQt&& frame);

private:
    /// Gives a null handle a default implementation.
    VideoFrameQt& bind();

    std::shared_ptr<VideoFrameQt> d;
};

}  // namespace tarn
