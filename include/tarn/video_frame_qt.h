#pragma once

/// VideoFrameQt: the object that holds a picture (up to four Qt video frames: Y, U, V, alpha) and its
/// identity and timing data. Normally reached through the shared handle VideoFrame (<tarn/video_frame.h>).

#include <cstdint>
#include <list>
#include <memory>

#include <QAbstractVideoBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QVideoFrame>

#include <tarn/codec_types.h>
#include <tarn/export.h>
#include <tarn/memory_video_buffer.h>
#include <tarn/pixel_format.h>
#include <tarn/util/image.h>
#include <tarn/util/rect.h>
#include <tarn/util/timers.h>

namespace tarn {

class ScaleContext;

/// A picture and its metadata.
///
/// Two shapes: a single-plane frame keeps the whole picture in `planeY` in a Qt pixel format (the frame's
/// pixel format is that Qt format read as a TarnPixelFormat); a separate-plane frame keeps Y, U and V (and
/// optionally a luma-sized alpha plane) as Format_Y8 planes and stores its planar format (Format_YUV420P,
/// Format_YUV422P or Format_YUV444P) beside them.
///
/// Pixels are reached only while the planes are mapped (map/unmap); pointers and line widths read as
/// null/0 otherwise. Copies share the planes' pixel memory (Qt implicit sharing of QVideoFrame); deep copies
/// are made only by clone and copy. A frame made from a DecodedFrame keeps the decoded plane memory alive
/// through shared ownership for as long as any plane (in any copy) refers to it.
///
/// No lock: one thread at a time maps, writes or changes metadata. Frames cross threads through the shared
/// handle VideoFrame.
class TARN_CODECS_EXPORT VideoFrameQt : public PixelFormats {
public:
    // ---- Construction ---------------------------------------------------------------------------------

    /// Null frame: all planes invalid, Format_Invalid, scale 1 x 1, id 0.
    VideoFrameQt();
    /// Takes over a back end's decoded picture: Format_Y8 planes borrow its plane memory (no pixel copy).
    /// Plane 0 becomes Y; when plane 1 (and 2) are not empty they become U (and V) with the chroma size of
    /// the format and the frame is separate-plane. DecodedPixelFormat 6 gives Format_YUV420P, 7
    /// Format_YUV422P, anything else Format_Invalid.
    explicit VideoFrameQt(tarncodecs::DecodedFrame&& decoded);
    /// `planeY` borrows `image`'s pixels (no copy). The caller keeps `image` alive, unshared and unchanged
    /// in geometry for as long as this frame and every frame sharing its planes lives. Takes id, streamId,
    /// image, decodingDurationNanoSecs, load time and viewName from `other`.
    VideoFrameQt(QImage& image, const VideoFrameQt& other);
    /// Shares the four planes and copies separatePlanes, format, scale, id, attachedData, streamId, image,
    /// decodingDurationNanoSecs, viewName and the maximal sizes. useAlpha becomes true; imageAssigned, the
    /// timer, the load time, decorations and timings start fresh.
    VideoFrameQt(const VideoFrameQt& other);
    /// Transfers every field (what clone/copy results are returned through).
    VideoFrameQt(VideoFrameQt&& other) noexcept;
    /// No planes; `image` stored (imageAssigned stays false, so the frame is still null).
    explicit VideoFrameQt(const tarn::Image& image);
    /// `planeY` = QVideoFrame(image) (Qt keeps a shared copy); single-plane in the image's video format.
    explicit VideoFrameQt(const QImage& image);
    /// Separate-plane frame sharing the four frames; useAlpha true.
    VideoFrameQt(const QVideoFrame& y, const QVideoFrame& u, const QVideoFrame& v, const QVideoFrame& a,
                 TarnPixelFormat format);
    /// Separate-plane frame sharing three frames, no alpha plane.
    VideoFrameQt(const QVideoFrame& y, const QVideoFrame& u, const QVideoFrame& v, TarnPixelFormat format);
    /// Single-plane frame sharing `y`.
    explicit VideoFrameQt(const QVideoFrame& y);
    /// Single-plane frame over a Qt-allocated QVideoFrame(bytes, size, bytesPerLine, format).
    VideoFrameQt(int bytes, const QSize& size, int bytesPerLine, QVideoFrame::PixelFormat format);
    /// Single-plane frame over a new MemoryVideoBuffer(bytes, bytesPerLine, align).
    VideoFrameQt(int bytes, const QSize& size, int bytesPerLine, QVideoFrame::PixelFormat format, int align);
    /// Qt-allocated planes. Y: QVideoFrame(bytes, size, bytesPerLine, Format_Y8 when separatePlanes, else
    /// `format`). With separatePlanes, U, V and A follow: for Format_YUV420P each is bytes / 4,
    /// size / 2, bytesPerLine / 2, Format_Y8 (the planeUVGeometry reduction); for any other format each has
    /// Y's geometry and `format` as Qt format. useAlpha true.
    VideoFrameQt(int bytes, const QSize& size, int bytesPerLine, TarnPixelFormat format, bool separatePlanes);
    /// Four new aligned MemoryVideoBuffer planes (pixels not initialised). Y and A: Ly = max(width,
    /// p.bytesPerLineY) bytes per line; U and V for the halving formats max(p.bytesPerLineU, (Ly + 1) / 2),
    /// else max(width, p.bytesPerLineU), with (height + 1) / 2 rows for Format_YUV420P. Starts aligned to
    /// alignY/U/V/A. useAlpha true, separate-plane.
    VideoFrameQt(int width, int height, TarnPixelFormat format, const BufferProperties& p);
    /// Takes the four buffers over (they must come from `new`; the frame's planes own them). Y and A of
    /// `size`, U and V of planeUVSize(size, format), all Format_Y8. useAlpha true.
    VideoFrameQt(QAbstractVideoBuffer* y, QAbstractVideoBuffer* u, QAbstractVideoBuffer* v, QAbstractVideoBuffer* a,
                 const QSize& size, TarnPixelFormat format);
    /// As above without alpha plane; useAlpha false.
    VideoFrameQt(QAbstractVideoBuffer* y, QAbstractVideoBuffer* u, QAbstractVideoBuffer* v, const QSize& size,
                 TarnPixelFormat format);
    /// Single-plane frame taking `buffer` over.
    VideoFrameQt(QAbstractVideoBuffer* buffer, const QSize& size, QVideoFrame::PixelFormat format);

    ~VideoFrameQt();

    /// Shares the four planes and copies separatePlanes, format, scale, id, attachedData, viewName,
    /// streamId, image and decodingDurationNanoSecs. useAlpha, imageAssigned, the timer, the load time, the
    /// maximal sizes, decorations and timings of the target stay as they were.
    VideoFrameQt& operator=(const VideoFrameQt& other);

    // ---- Metadata -------------------------------------------------------------------------------------

    unsigned long long id() const { return m_id; }
    void setId(unsigned long long id) { m_id = id; }
    unsigned int streamId() const { return m_streamId; }
    void setStreamId(unsigned int streamId) { m_streamId = streamId; }
    unsigned short getScaleX() const { return m_scaleX; }
    unsigned short getScaleY() const { return m_scaleY; }
    void setScale(unsigned short x, unsigned short y)
    {
        m_scaleX = x;
        m_scaleY = y;
    }
    int maximalWidth() const { return m_maximalWidth; }
    void setMaximalWidth(int width) { m_maximalWidth = width; }
    int maximalHeight() const { return m_maximalHeight; }
    void setMaximalHeight(int height) { m_maximalHeight = height; }
    long long decodingDurationNanoSecs() const { return m_decodingDurationNanoSecs; }
    void setDecodingDurationNanoSecs(long long nanoSecs) { m_decodingDurationNanoSecs = nanoSecs; }
    long long imageClientSystemLoadTimeMSecsSinceEpoch() const { return m_imageClientSystemLoadTimeMSecsSinceEpoch; }
    void setImageClientSystemLoadTimeMSecsSinceEpoch(long long msecs) { m_imageClientSystemLoadTimeMSecsSinceEpoch = msecs; }
    bool useAlpha() const { return m_useAlpha; }
    bool areSeparatePlanes() const { return m_separatePlanes; }

    QByteArray attachedData() const { return m_attachedData; }
    /// Assigns the attached data into `out` and returns it.
    QByteArray& attachedData(QByteArray& out) const;
    void setAttachedData(const QByteArray& data) { m_attachedData = data; }

    QByteArray viewName() const { return m_viewName; }
    void setViewName(const QByteArray& name) { m_viewName = name; }

    /// The compressed image the frame came from.
    tarn::Image image() const { return m_image; }
    const tarn::Image& imageRef() const { return m_image; }
    /// Stores the image and marks it assigned (the frame is then no longer null).
    void setImage(const tarn::Image& image);
    bool isNullImage() const { return m_image.isNull(); }
    bool isValidImage() const { return !m_image.isNull(); }
    /// Whether an image was assigned by setImage, clone or scaleTo.
    bool isImageAssigned() const { return m_imageAssigned; }

    tarn::ElapsedTimer& elapsedTimerSinceImageLoad() { return m_elapsedTimerSinceImageLoad; }
    void setElapsedTimerSinceImageLoad(const tarn::ElapsedTimer& timer) { m_elapsedTimerSinceImageLoad = timer; }

    /// Stored only; the library gives them no meaning.
    std::list<QRect>& decorationsRectsRef() { return m_decorationsRects; }
    tarn::RenderingTimings& timingInfoRef() { return m_timingInfo; }

    // ---- Planes ---------------------------------------------------------------------------------------

    /// Copies of the planes (sharing their buffers).
    QVideoFrame qVideoFrameY() const { return m_planeY; }
    QVideoFrame qVideoFrameU() const { return m_planeU; }
    QVideoFrame qVideoFrameV() const { return m_planeV; }
    QVideoFrame qVideoFrameA() const { return m_planeA; }

    /// `format` for a separate-plane frame, else planeY's Qt pixel format.
    TarnPixelFormat pixelFormat() const;
    /// True when planeY is invalid and no image was assigned.
    bool isNull() const;
    /// Whether planeY is a valid QVideoFrame.
    bool isValid() const { return m_planeY.isValid(); }

    int width() const { return m_planeY.width(); }
    int height() const { return m_planeY.height(); }
    int widthY() const { return m_planeY.width(); }
    int widthU() const { return m_planeU.width(); }
    int widthV() const { return m_planeV.width(); }
    int widthA() const { return m_planeA.width(); }
    int heightY() const { return m_planeY.height(); }
    int heightU() const { return m_planeU.height(); }
    int heightV() const { return m_planeV.height(); }
    int heightA() const { return m_planeA.height(); }
    /// Line widths and mapped sizes as the mapped planes report them (0 while unmapped).
    int bytesPerLine() const { return m_planeY.bytesPerLine(); }
    int bytesPerLineY() const { return m_planeY.bytesPerLine(); }
    int bytesPerLineU() const { return m_planeU.bytesPerLine(); }
    int bytesPerLineV() const { return m_planeV.bytesPerLine(); }
    int bytesPerLineA() const { return m_planeA.bytesPerLine(); }
    int mappedBytes() const { return m_planeY.mappedBytes(); }
    int mappedBytesY() const { return m_planeY.mappedBytes(); }
    int mappedBytesU() const { return m_planeU.mappedBytes(); }
    int mappedBytesV() const { return m_planeV.mappedBytes(); }
    int mappedBytesA() const { return m_planeA.mappedBytes(); }
    /// Pixel pointers: null unless the plane is mapped.
    uchar* bits() const { return m_planeY.bits(); }
    uchar* bitsY() const { return m_planeY.bits(); }
    uchar* bitsU() const { return m_planeU.bits(); }
    uchar* bitsV() const { return m_planeV.bits(); }
    uchar* bitsA() const { return m_planeA.bits(); }
    /// Start of row y of a plane: null when the plane is not mapped. y is not checked.
    uchar* lineY(int y) const;
    uchar* lineU(int y) const;
    uchar* lineV(int y) const;

    // ---- Mapping --------------------------------------------------------------------------------------

    /// Single-plane: maps planeY. Separate-plane: maps U, V, A (when valid) and Y in that order; on a
    /// failure the planes this call mapped are unmapped again and the result is false.
    bool map(QAbstractVideoBuffer::MapMode mode);
    /// map(ReadOnly).
    bool map() const;
    /// True at once when already mapped (separate-plane: Y, U and V mapped), else map(mode).
    bool mapIfNotMapped(QAbstractVideoBuffer::MapMode mode);
    bool mapIfNotMapped() const;
    /// Single-plane: planeY mapped. Separate-plane: Y, U and V mapped (the alpha plane is not consulted).
    bool isMapped() const;
    /// The map mode of planeY.
    QAbstractVideoBuffer::MapMode mapMode() const { return m_planeY.mapMode(); }
    /// Unmaps Y if mapped, then for a separate-plane frame A (if valid and mapped), V and U (if mapped).
    void unmap();
    /// Unmaps Y, A (if valid), V and U without asking whether they are mapped.
    void unmap() const;

    // ---- Plane geometry -------------------------------------------------------------------------------
    // Chroma sizes round up ((n + 1) / 2), chroma positions round down (n / 2). Only Format_YUV420P
    // (2 x 2), Format_YUV422P (2 x 1) and Format_YUV444P (1 x 1) differ from the luma geometry.

    static QString pixelFormatName(TarnPixelFormat format);
    static int horizontalDecimationUV(TarnPixelFormat format);
    static int verticalDecimationUV(TarnPixelFormat format);
    static int planeUVWidth(TarnPixelFormat format, int width);
    static int planeUVHeight(TarnPixelFormat format, int height);
    static QSize planeUVSize(const QSize& size, TarnPixelFormat format);
    static int xPosPlaneUV(TarnPixelFormat format, int x);
    static int yPosPlaneUV(TarnPixelFormat format, int y);
    /// For Format_YUV420P: bytes / 4, size / 2, bytesPerLine / 2 (truncating), format Format_Y8, true.
    /// Any other format: nothing changed, false.
    static bool planeUVGeometry(int& bytes, QSize& size, int& bytesPerLine, TarnPixelFormat& format);
    /// The static rules with the frame's stored planar format.
    int xPosPlaneUV(int x) const;
    int yPosPlaneUV(int y) const;

    // ---- Operations ----------------------------------------------------------------------------------
    // Implemented in their own source files (frame operations, scaling, QImage conversion).

    /// Deep copy into new aligned buffers, per-plane alignment and minimum line widths from `p`; the alpha
    /// plane only when p.skipAlpha is false. Copies scale, attachedData, viewName, id, streamId, image and
    /// decodingDurationNanoSecs; imageAssigned true. Unmaps the source.
    VideoFrameQt clone(const BufferProperties& p) const;
    /// Deep copy with one alignment; the alpha plane only when withAlpha and it is mapped. viewName is not
    /// copied.
    VideoFrameQt clone(int align, bool withAlpha) const;
    /// Cropped copy of (x, y, w, h) with alpha plane, one alignment (p.alignY) for all planes; outside the
    /// source 0 (luma, alpha) and 128 (chroma) when fillOutside. No metadata.
    VideoFrameQt copy(int x, int y, int w, int h, const BufferProperties& p, bool fillOutside) const;
    VideoFrameQt copy(const QRect& rect, const BufferProperties& p, bool fillOutside) const;

    /// Fills the rectangle (x, top, w, h) of Y, U and V, clipped to the frame (w or h below 1: to the
    /// edge). The frame must be mapped for writing.
    void fill(int y, int u, int v, int x, int top, int w, int h);
    /// Converts a QRgb colour to BT.601 studio-range YUV, then fill.
    void fill(unsigned int rgb, const QRect& rect);
    void fill(QColor color, const QRect& rect);
    void fillRgb(unsigned int rgb, const tarn::Rect& rect);
    /// Y in bits 16..23, U 8..15, V 0..7.
    void fillYuv(unsigned int yuv, const tarn::Rect& rect);
    /// One plane, in that plane's coordinates, not clipped.
    void fillY(unsigned char value, const tarn::Rect& rect);
    void fillU(unsigned char value, const tarn::Rect& rect);
    void fillV(unsigned char value, const tarn::Rect& rect);
    /// Has no effect.
    void applyFrame(int x, int y, const VideoFrameQt& overlay, unsigned char alpha, double factor);
    /// Copies id, attachedData, viewName, streamId, image and decodingDurationNanoSecs from `other`.
    void setSomeParametersFrom(const VideoFrameQt& other);

    /// Resamples (x, y, w, h) of this frame into the whole of `target` through libswscale, keeping the
    /// scaler context in `context` between calls.
    bool scaleTo(VideoFrameQt& target, ScaleContext& context, int x, int y, int w, int h) const;
    bool scaleTo(VideoFrameQt& target, int x, int y, int w, int h) const;

    /// Renders (x, y, w, h) into a QImage::Format_RGB32 image (the format argument has no effect).
    QImage convertToQImage(TarnPixelFormat format, int x, int y, int w, int h, int imageWidth, int imageHeight,
                           int numX, int denX, int numY, int denY) const;
    /// Returns a null frame.
    VideoFrameQt convertToFormat(TarnPixelFormat format) const;

protected:
    /// Worker of the public copy: all four planes, one alignment.
    VideoFrameQt copyA(int x, int y, int w, int h, int bytesPerLineY, int bytesPerLineU, int bytesPerLineV,
                       int bytesPerLineA, int align, bool fillOutside) const;
    /// As copyA without the alpha plane (useAlpha false).
    VideoFrameQt copy(int x, int y, int w, int h, int bytesPerLineY, int bytesPerLineU, int bytesPerLineV, int align,
                      bool fillOutside) const;
    /// Copy of a rectangle of one plane into a new Format_Y8 plane; fill below 0 means no fill.
    QVideoFrame copy(const QVideoFrame& plane, int x, int y, int w, int h, int minBytesPerLine, int align,
                     int fill) const;

private:
    // Mapping changes the shared state of the QVideoFrames, not the frame's value: const map/unmap act on
    // them, hence mutable.
    mutable QVideoFrame m_planeY;
    mutable QVideoFrame m_planeU;
    mutable QVideoFrame m_planeV;
    mutable QVideoFrame m_planeA;
    bool m_useAlpha = false;
    bool m_separatePlanes = false;
    TarnPixelFormat m_format = Format_Invalid;
    unsigned short m_scaleX = 1;
    unsigned short m_scaleY = 1;
    unsigned long long m_id = 0;
    QByteArray m_attachedData;
    unsigned int m_streamId = 0;
    tarn::Image m_image;
    bool m_imageAssigned = false;
    long long m_decodingDurationNanoSecs = 0;
    tarn::ElapsedTimer m_elapsedTimerSinceImageLoad;
    long long m_imageClientSystemLoadTimeMSecsSinceEpoch = 0;
    QByteArray m_viewName;
    /// Owner of the plane memory of a frame built from a back end's output; the borrowing plane buffers
    /// hold further references, so copies of the planes keep the memory alive on their own.
    std::shared_ptr<tarncodecs::DecodedFrame> m_decodedFrame;
    int m_maximalWidth = 0;
    int m_maximalHeight = 0;
    std::list<QRect> m_decorationsRects;
    tarn::RenderingTimings m_timingInfo;
};

}  // namespace tarn
