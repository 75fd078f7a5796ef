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
#include <tarn/color_range.h>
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
/// The YUV samples are in the frame's colour range (colorRange()): studio unless the decoder reported full
/// range or a host set it. The library's conversions honour it; the samples are never changed to another
/// range behind the caller's back.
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
    /// Format_YUV422P, anything else Format_Invalid. The colour range is the decoded frame's.
    explicit VideoFrameQt(tarncodecs::DecodedFrame&& decoded);
    /// `planeY` borrows `image`'s pixels (no copy). The caller keeps `image` alive, unshared and unchanged
    /// in geometry for as long as this frame and every frame sharing its planes lives. Takes id, streamId,
    /// image, decodingDurationNanoSecs, load time and viewName from `other`.
    VideoFrameQt(QImage& image, const VideoFrameQt& other);
    /// Shares the four planes and copies separatePlanes, format, colour range, scale, id, attachedData,
    /// streamId, image, decodingDurationNanoSecs, viewName and the maximal sizes. useAlpha becomes true;
    /// imageAssigned, the timer, the load time, decorations and timings start fresh.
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
    /// alignY/U/V/A (powers of two, at most 65536). useAlpha true, separate-plane. A size beyond the
    /// library's picture limit (that of av_image_check_size2) allocates nothing: the planes exist but cannot
    /// be mapped, as when an allocation fails.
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

    /// Shares the four planes and copies separatePlanes, format, colour range, scale, id, attachedData,
    /// viewName, streamId, image and decodingDurationNanoSecs. useAlpha, imageAssigned, the timer, the load
    /// time, the maximal sizes, decorations and timings of the target stay as they were.
    VideoFrameQt& operator=(const VideoFrameQt& other);

    // ---- Metadata -------------------------------------------------------------------------------------

    unsigned long long id() const { return m_id; }  ///< Frame identifier; 0 unless set.
    void setId(unsigned long long id) { m_id = id; }  ///< Sets id().
    unsigned int streamId() const { return m_streamId; }  ///< Stream the frame belongs to.
    void setStreamId(unsigned int streamId) { m_streamId = streamId; }  ///< Sets streamId().
    unsigned short getScaleX() const { return m_scaleX; }  ///< Horizontal scale factor (1 unless set).
    unsigned short getScaleY() const { return m_scaleY; }  ///< Vertical scale factor (1 unless set).
    /// Sets getScaleX() and getScaleY().
    void setScale(unsigned short x, unsigned short y)
    {
        m_scaleX = x;
        m_scaleY = y;
    }
    int maximalWidth() const { return m_maximalWidth; }  ///< Stored only; 0 unless set.
    void setMaximalWidth(int width) { m_maximalWidth = width; }  ///< Sets maximalWidth().
    int maximalHeight() const { return m_maximalHeight; }  ///< Stored only; 0 unless set.
    void setMaximalHeight(int height) { m_maximalHeight = height; }  ///< Sets maximalHeight().
    /// Time spent decoding, in nanoseconds.
    long long decodingDurationNanoSecs() const { return m_decodingDurationNanoSecs; }
    /// Sets decodingDurationNanoSecs().
    void setDecodingDurationNanoSecs(long long nanoSecs) { m_decodingDurationNanoSecs = nanoSecs; }
    /// Host-set load time (ms since epoch).
    long long imageClientSystemLoadTimeMSecsSinceEpoch() const { return m_imageClientSystemLoadTimeMSecsSinceEpoch; }
    /// Sets the load time.
    void setImageClientSystemLoadTimeMSecsSinceEpoch(long long msecs) { m_imageClientSystemLoadTimeMSecsSinceEpoch = msecs; }
    /// Levels of the Y, U and V samples: Studio (16-235 luma, 16-240 chroma) or Full (0-255). Decoded frames
    /// carry what the decoder reported (Motion JPEG, MxPEG and streams flagged full range: Full; JPEG 2000
    /// and wavelet pictures: Studio); every other constructor gives Studio. Clone, copy, the copy
    /// constructor and assignment and setSomeParametersFrom carry it over.
    ColorRange colorRange() const { return m_colorRange; }
    /// Says which levels the samples are in, for frames a host fills itself. Changes no sample: a frame
    /// whose samples are in another range than it says renders with wrong levels.
    void setColorRange(ColorRange range) { m_colorRange = range; }
    bool useAlpha() const { return m_useAlpha; }  ///< The alpha flag the constructors set (see each).
    bool areSeparatePlanes() const { return m_separatePlanes; }  ///< Separate-plane (true) or single-plane frame.

    QByteArray attachedData() const { return m_attachedData; }  ///< Caller data carried with the frame.
    /// Assigns the attached data into `out` and returns it.
    QByteArray& attachedData(QByteArray& out) const;
    void setAttachedData(const QByteArray& data) { m_attachedData = data; }  ///< Sets attachedData().

    QByteArray viewName() const { return m_viewName; }  ///< Name of the view showing the frame; stored only.
    void setViewName(const QByteArray& name) { m_viewName = name; }  ///< Sets viewName().

    /// The compressed image the frame came from.
    tarn::Image image() const { return m_image; }
    const tarn::Image& imageRef() const { return m_image; }  ///< image() without a copy; valid while the frame lives.
    /// Stores the image and marks it assigned (the frame is then no longer null).
    void setImage(const tarn::Image& image);
    bool isNullImage() const { return m_image.isNull(); }  ///< Whether image() is null.
    bool isValidImage() const { return !m_image.isNull(); }  ///< Whether image() is not null.
    /// Whether an image was assigned by setImage, clone or scaleTo.
    bool isImageAssigned() const { return m_imageAssigned; }

    /// Host timer; stored only.
    tarn::ElapsedTimer& elapsedTimerSinceImageLoad() { return m_elapsedTimerSinceImageLoad; }
    /// Sets the host timer.
    void setElapsedTimerSinceImageLoad(const tarn::ElapsedTimer& timer) { m_elapsedTimerSinceImageLoad = timer; }

    /// Stored only; the library gives them no meaning.
    std::list<QRect>& decorationsRectsRef() { return m_decorationsRects; }
    tarn::RenderingTimings& timingInfoRef() { return m_timingInfo; }  ///< Host rendering timings; stored only.

    // ---- Planes ---------------------------------------------------------------------------------------

    /// Copies of the planes (sharing their buffers).
    QVideoFrame qVideoFrameY() const { return m_planeY; }
    QVideoFrame qVideoFrameU() const { return m_planeU; }  ///< U plane.
    QVideoFrame qVideoFrameV() const { return m_planeV; }  ///< V plane.
    QVideoFrame qVideoFrameA() const { return m_planeA; }  ///< Alpha plane (invalid when there is none).

    /// `format` for a separate-plane frame, else planeY's Qt pixel format.
    TarnPixelFormat pixelFormat() const;
    /// True when planeY is invalid and no image was assigned.
    bool isNull() const;
    /// Whether planeY is a valid QVideoFrame.
    bool isValid() const { return m_planeY.isValid(); }

    int width() const { return m_planeY.width(); }  ///< Width of planeY in pixels.
    int height() const { return m_planeY.height(); }  ///< Height of planeY in pixels.
    int widthY() const { return m_planeY.width(); }  ///< Same as width().
    int widthU() const { return m_planeU.width(); }  ///< Width of the U plane.
    int widthV() const { return m_planeV.width(); }  ///< Width of the V plane.
    int widthA() const { return m_planeA.width(); }  ///< Width of the alpha plane.
    int heightY() const { return m_planeY.height(); }  ///< Same as height().
    int heightU() const { return m_planeU.height(); }  ///< Height of the U plane.
    int heightV() const { return m_planeV.height(); }  ///< Height of the V plane.
    int heightA() const { return m_planeA.height(); }  ///< Height of the alpha plane.
    /// Line widths and mapped sizes as the mapped planes report them (0 while unmapped).
    int bytesPerLine() const { return m_planeY.bytesPerLine(); }
    int bytesPerLineY() const { return m_planeY.bytesPerLine(); }  ///< Same as bytesPerLine().
    int bytesPerLineU() const { return m_planeU.bytesPerLine(); }  ///< Of the U plane.
    int bytesPerLineV() const { return m_planeV.bytesPerLine(); }  ///< Of the V plane.
    int bytesPerLineA() const { return m_planeA.bytesPerLine(); }  ///< Of the alpha plane.
    int mappedBytes() const { return m_planeY.mappedBytes(); }  ///< Mapped size of planeY.
    int mappedBytesY() const { return m_planeY.mappedBytes(); }  ///< Same as mappedBytes().
    int mappedBytesU() const { return m_planeU.mappedBytes(); }  ///< Of the U plane.
    int mappedBytesV() const { return m_planeV.mappedBytes(); }  ///< Of the V plane.
    int mappedBytesA() const { return m_planeA.mappedBytes(); }  ///< Of the alpha plane.
    /// Pixel pointers: null unless the plane is mapped.
    uchar* bits() const { return m_planeY.bits(); }
    uchar* bitsY() const { return m_planeY.bits(); }  ///< Same as bits().
    uchar* bitsU() const { return m_planeU.bits(); }  ///< Of the U plane.
    uchar* bitsV() const { return m_planeV.bits(); }  ///< Of the V plane.
    uchar* bitsA() const { return m_planeA.bits(); }  ///< Of the alpha plane.
    /// Start of row y of a plane: null when the plane is not mapped. y is not checked.
    uchar* lineY(int y) const;
    uchar* lineU(int y) const;  ///< Row y of the U plane (chroma rows).
    uchar* lineV(int y) const;  ///< Row y of the V plane (chroma rows).

    // ---- Mapping --------------------------------------------------------------------------------------

    /// Single-plane: maps planeY. Separate-plane: maps U, V, A (when valid) and Y in that order; on a
    /// failure the planes this call mapped are unmapped again and the result is false.
    bool map(QAbstractVideoBuffer::MapMode mode);
    /// map(ReadOnly).
    bool map() const;
    /// True at once when already mapped (separate-plane: Y, U and V mapped), else map(mode).
    bool mapIfNotMapped(QAbstractVideoBuffer::MapMode mode);
    bool mapIfNotMapped() const;  ///< mapIfNotMapped(ReadOnly).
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

    static QString pixelFormatName(TarnPixelFormat format);  ///< Same as tarn::pixelFormatName.
    static int horizontalDecimationUV(TarnPixelFormat format);  ///< 2 for Format_YUV420P and Format_YUV422P, else 1.
    static int verticalDecimationUV(TarnPixelFormat format);  ///< 2 for Format_YUV420P, else 1.
    static int planeUVWidth(TarnPixelFormat format, int width);  ///< Chroma width for a luma width.
    static int planeUVHeight(TarnPixelFormat format, int height);  ///< Chroma height for a luma height.
    static QSize planeUVSize(const QSize& size, TarnPixelFormat format);  ///< planeUVWidth x planeUVHeight.
    static int xPosPlaneUV(TarnPixelFormat format, int x);  ///< Chroma column of luma column x.
    static int yPosPlaneUV(TarnPixelFormat format, int y);  ///< Chroma row of luma row y.
    /// For Format_YUV420P: bytes / 4, size / 2, bytesPerLine / 2 (truncating), format Format_Y8, true.
    /// Any other format: nothing changed, false.
    static bool planeUVGeometry(int& bytes, QSize& size, int& bytesPerLine, TarnPixelFormat& format);
    /// The static rules with the frame's stored planar format.
    int xPosPlaneUV(int x) const;
    int yPosPlaneUV(int y) const;  ///< Chroma row of luma row y.

    // ---- Operations ----------------------------------------------------------------------------------
    // Implemented in their own source files (frame operations, scaling, QImage conversion).

    /// Deep copy into new aligned buffers, per-plane alignment and minimum line widths from `p`; the alpha
    /// plane only when p.skipAlpha is false. Copies the colour range, scale, attachedData, viewName, id,
    /// streamId, image and decodingDurationNanoSecs; imageAssigned true. Unmaps the source. A plane whose geometry does not fit
    /// the memory it maps is not read: it is invalid in the clone (as one that cannot be mapped).
    VideoFrameQt clone(const BufferProperties& p) const;
    /// Deep copy with one alignment; the alpha plane only when withAlpha and it is mapped. viewName is not
    /// copied (the colour range is).
    VideoFrameQt clone(int align, bool withAlpha) const;
    /// Cropped copy of (x, y, w, h) with alpha plane, one alignment (p.alignY) for all planes; outside the
    /// source 0 (luma, alpha) and 128 (chroma) when fillOutside. No metadata other than the colour range of
    /// the samples. A source plane whose geometry
    /// does not fit the memory it maps counts as holding nothing (the copy's plane is filled, or zero).
    VideoFrameQt copy(int x, int y, int w, int h, const BufferProperties& p, bool fillOutside) const;
    VideoFrameQt copy(const QRect& rect, const BufferProperties& p, bool fillOutside) const;  ///< copy() of a QRect.

    /// Fills the rectangle (x, top, w, h) of Y, U and V, clipped to the frame (w or h below 1: to the
    /// edge). The frame must be mapped for writing (WriteOnly or ReadWrite); planes mapped otherwise, or
    /// whose geometry does not fit their memory, are left as they are. The same holds for every fill.
    void fill(int y, int u, int v, int x, int top, int w, int h);
    /// Converts a QRgb colour to BT.601 YUV in the frame's colour range, then fill.
    void fill(unsigned int rgb, const QRect& rect);
    void fill(QColor color, const QRect& rect);  ///< fill() with the colour's RGB (alpha ignored).
    void fillRgb(unsigned int rgb, const tarn::Rect& rect);  ///< fill(rgb, rect) with a tarn::Rect.
    /// Y in bits 16..23, U 8..15, V 0..7.
    void fillYuv(unsigned int yuv, const tarn::Rect& rect);
    /// One plane, in that plane's coordinates, not clipped.
    void fillY(unsigned char value, const tarn::Rect& rect);
    void fillU(unsigned char value, const tarn::Rect& rect);  ///< fillY for the U plane (chroma coordinates).
    void fillV(unsigned char value, const tarn::Rect& rect);  ///< fillY for the V plane (chroma coordinates).
    /// Has no effect.
    void applyFrame(int x, int y, const VideoFrameQt& overlay, unsigned char alpha, double factor);
    /// Copies id, attachedData, viewName, streamId, image, decodingDurationNanoSecs and the colour range from
    /// `other` (for a frame that holds `other`'s picture).
    void setSomeParametersFrom(const VideoFrameQt& other);

    /// Resamples (x, y, w, h) of this frame into the whole of `target` through libswscale, keeping the
    /// scaler context in `context` between calls.
    ///
    /// Negative x or y count from the right/bottom edge; negative w or h mean "to the edge". Both frames need
    /// separate Y, U and V planes; a target of Format_Invalid takes the source format. Each frame keeps its
    /// own colour range: the samples are converted from this frame's levels to the target's (a full-range
    /// picture scaled into a studio-range frame looks the same). The target's scale, id,
    /// streamId, attachedData, image and decoding duration are set from this frame first, also when the call
    /// fails. False (frames left mapped as they were) when a plane is missing or cannot be mapped, the rectangle
    /// is empty or outside the planes, or libswscale refuses the formats; true after the resample, both frames
    /// then unmapped. A plane whose geometry does not fit its mapped memory counts as missing. When no scaler
    /// context can be had (an empty rectangle among others) the debug message "swscale context is null" is
    /// written.
    bool scaleTo(VideoFrameQt& target, ScaleContext& context, int x, int y, int w, int h) const;
    /// scaleTo with a context used for this call only.
    bool scaleTo(VideoFrameQt& target, int x, int y, int w, int h) const;

    /// Renders (x, y, w, h) into a QImage::Format_RGB32 image (the format argument has no effect), reading
    /// the samples in the frame's colour range.
    /// With imageWidth and imageHeight above 0 the image has that size, or is null when the size is beyond
    /// the library's picture limit; otherwise its size comes from the ratios (or the frame's scale) times the
    /// rectangle, and it is null when that is empty or refused. An image of an asked size that could not be
    /// rendered (rectangle outside the frame, planes that do not fit their memory, no scaler context: then
    /// "swscale context is null" is written) is black.
    QImage convertToQImage(TarnPixelFormat format, int x, int y, int w, int h, int imageWidth, int imageHeight,
                           int numX, int denX, int numY, int denY) const;
    /// A new separate-plane frame in Format_YUV420P, Format_YUV422P or Format_YUV444P, in this frame's colour
    /// range, resampled through scaleTo; a null frame for any other format, an invalid or empty source, or a
    /// failed conversion.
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
    // Last, so that the members before it keep their offsets.
    ColorRange m_colorRange = ColorRange::Studio;
};

}  // namespace tarn
