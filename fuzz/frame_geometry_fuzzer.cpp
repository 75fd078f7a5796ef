// Fuzzes every frame operation on frames built through every public constructor with sizes, line widths,
// buffer lengths and formats that need not agree: the allocating, byte-count, single-plane, buffer,
// Qt-frame, decoded-frame and QImage constructors. Each frame then goes through clone (both forms), copy,
// the fills, alphaBlending (as target and as overlay), scaleTo (both ways), convertToQImage,
// convertToFormat, qimage2videoFrame, qImageAlphaChannel2videoFrame, FFmpegModule's two conversions and
// save. Either frame may say studio or full range, so conversions between ranges (libswscale's and the
// blend's level tables) are reached too. Operations must give their own results and never touch memory
// outside the planes.
//
// Input: byte 0 picks the constructor, the rest are fields read in order (zeros once used up). Memory
// that is really allocated stays small (sides up to 64, buffers up to 64 KiB); stated geometry is free to
// be anything. Every byte of every result is read, so stray sizes show under AddressSanitizer.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include <QImage>

#include <tarn/ffmpeg_module.h>
#include <tarn/frame_conversion.h>
#include <tarn/video_frame.h>
#include <tarn/video_frame_qt.h>

namespace {

// Reads fields from the input, zeros once it is used up.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t byte() { return m_position < m_size ? m_data[m_position++] : 0; }
    int32_t int32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(byte()) << (8 * i);
        return static_cast<int32_t>(v);
    }
    // A small signed coordinate (-128..127), or now and then a full 32-bit value.
    int coordinate()
    {
        const uint8_t kind = byte();
        return (kind & 0x0F) == 0x0F ? int32() : static_cast<int8_t>(byte());
    }
    int size(int largest) { return byte() % (largest + 1); }
    // A stated extent (width, height, bytes per line): mostly small, sometimes negative or extreme.
    int extent()
    {
        const uint8_t kind = byte();
        switch (kind % 16) {
        case 0: return -static_cast<int>(byte());
        case 1: return INT_MAX;
        case 2: return INT_MIN;
        case 3: return 1 << 30;
        case 4: return 100000 + byte();
        case 5: return int32();
        default: return byte() % 65;
        }
    }
    // A length of memory that is really allocated.
    int bufferBytes() { return static_cast<int>((static_cast<uint32_t>(byte()) << 8 | byte()) % 65537); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

using F = tarn::PixelFormats;

F::TarnPixelFormat formatOf(uint8_t pick)
{
    static const F::TarnPixelFormat formats[] = {F::Format_YUV420P, F::Format_YUV422P, F::Format_YUV444P,
                                                 F::Format_Invalid,  F::Format_Y8,      F::Format_RGB32,
                                                 F::Format_YUV420P, F::Format_YUV422P};
    return formats[pick % 8];
}

volatile uint32_t g_sink;

// Reads every byte each mapped plane reports, within what it mapped.
void touch(const tarn::VideoFrame& frame)
{
    if (!frame.isValid() || !frame.map())
        return;
    uint32_t sum = 0;
    tarn::VideoFrameQt* impl = frame.impl();
    for (const QVideoFrame& plane : {impl->qVideoFrameY(), impl->qVideoFrameU(), impl->qVideoFrameV(),
                                     impl->qVideoFrameA()}) {
        if (!plane.bits() || plane.mappedBytes() < 1)
            continue;
        for (int i = 0; i < plane.mappedBytes(); ++i)
            sum += plane.bits()[i];
    }
    g_sink = sum;
    frame.unmap();
}

void touch(const QImage& image)
{
    uint32_t sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < image.width() * image.depth() / 8; ++x)
            sum += line[x];
    }
    g_sink = sum;
}

// Fills every byte that the frame's planes map, so that reads of them are defined.
void paint(tarn::VideoFrame& frame, uint8_t seed)
{
    if (!frame.map(tarn::VideoFrame::ReadWrite))
        return;
    tarn::VideoFrameQt* impl = frame.impl();
    for (QVideoFrame plane : {impl->qVideoFrameY(), impl->qVideoFrameU(), impl->qVideoFrameV(), impl->qVideoFrameA()})
        if (plane.bits() && plane.mappedBytes() > 0)
            for (int i = 0; i < plane.mappedBytes(); ++i)
                plane.bits()[i] = static_cast<uchar>(seed + i * 7);
    frame.unmap();
}

// One plane of memory for the buffer constructors: `bytes` really allocated, any stated line width.
QAbstractVideoBuffer* buffer(Reader& in)
{
    const int bytes = in.bufferBytes();
    const int bytesPerLine = in.extent();
    return new tarn::MemoryVideoBuffer(bytes, bytesPerLine, in.byte() % 65);
}

QVideoFrame qtPlane(Reader& in)
{
    const int bytes = in.bufferBytes();
    const int width = in.extent();
    const int height = in.extent();
    const int bytesPerLine = in.extent();
    return QVideoFrame(bytes, QSize(width, height), bytesPerLine, QVideoFrame::Format_Y8);
}

std::unique_ptr<tarncodecs::Plane> decodedPlane(Reader& in)
{
    const uint32_t bytes = static_cast<uint32_t>(in.bufferBytes());
    return std::make_unique<tarncodecs::Plane>(tarncodecs::Buffer::allocate(bytes), static_cast<uint32_t>(in.extent()));
}

// Images that borrowing frames refer to live as long as one fuzz input.
struct Keep {
    QImage borrowed;
};

// A frame from one of the public constructors. Allocating constructors get small or refusable sizes.
tarn::VideoFrame makeFrame(Reader& in, Keep& keep)
{
    const uint8_t constructor = in.byte() % 12;
    const F::TarnPixelFormat format = formatOf(in.byte());
    switch (constructor) {
    case 0: {  // allocating: four aligned planes, of a small size or one the library refuses to allocate
        static const int refused[] = {INT_MAX, INT_MIN, 1 << 30, -1, 70000};
        const uint8_t kind = in.byte();
        const int width = kind & 0x80 ? refused[kind % 5] : in.size(64);
        const int height = kind & 0x40 ? refused[kind % 5] : in.size(64);
        tarn::BufferProperties properties(in.byte() % 2 ? static_cast<int>(in.int32()) : 1 << (in.byte() % 8));
        properties.bytesPerLineY = static_cast<int8_t>(in.byte());
        properties.bytesPerLineU = static_cast<int8_t>(in.byte());
        return tarn::VideoFrame(width, height, format, properties);
    }
    case 1: {  // byte count, separate planes or not
        const int bytes = in.bufferBytes();
        const int width = in.extent(), height = in.extent(), bytesPerLine = in.extent();
        return tarn::VideoFrame(bytes, width, height, bytesPerLine, format, static_cast<bool>(in.byte() & 1));
    }
    case 2: {  // byte count, one Qt-allocated plane
        const int bytes = in.bufferBytes();
        const int width = in.extent(), height = in.extent(), bytesPerLine = in.extent();
        return tarn::VideoFrame(bytes, width, height, bytesPerLine, format);
    }
    case 3: {  // byte count, one aligned plane
        const int bytes = in.bufferBytes();
        const int width = in.extent(), height = in.extent(), bytesPerLine = in.extent();
        return tarn::VideoFrame(bytes, width, height, bytesPerLine, format, static_cast<int>(in.byte()));
    }
    case 4: {  // three buffers taken over
        QAbstractVideoBuffer* y = buffer(in);
        QAbstractVideoBuffer* u = buffer(in);
        QAbstractVideoBuffer* v = buffer(in);
        const int width = in.extent();
        const int height = in.extent();
        return tarn::VideoFrame(y, u, v, QSize(width, height), format);
    }
    case 5: {  // one buffer taken over
        QAbstractVideoBuffer* y = buffer(in);
        const int width = in.extent();
        const int height = in.extent();
        return tarn::VideoFrame(y, QSize(width, height), format);
    }
    case 6: {  // four Qt video frames
        const QVideoFrame y = qtPlane(in);
        const QVideoFrame u = qtPlane(in);
        const QVideoFrame v = qtPlane(in);
        const QVideoFrame a = qtPlane(in);
        return tarn::VideoFrame(y, u, v, a, format);
    }
    case 7: {  // three Qt video frames
        const QVideoFrame y = qtPlane(in);
        const QVideoFrame u = qtPlane(in);
        const QVideoFrame v = qtPlane(in);
        return tarn::VideoFrame(y, u, v, format);
    }
    case 8: {  // a back end's decoded frame
        tarncodecs::DecodedFrame::Planes planes;
        for (auto& plane : planes)
            plane = decodedPlane(in);
        const uint32_t width = static_cast<uint32_t>(in.extent()), height = static_cast<uint32_t>(in.extent());
        const auto pixelFormat = static_cast<tarncodecs::DecodedPixelFormat>(in.byte() % 10);
        return tarn::VideoFrame(tarncodecs::DecodedFrame(width, height, pixelFormat, std::move(planes)));
    }
    case 9: {  // a copy of a QImage
        const int width = 1 + in.size(63);
        const int height = 1 + in.size(63);
        QImage image(width, height, in.byte() & 1 ? QImage::Format_RGB32 : QImage::Format_RGB888);
        image.fill(in.byte());
        return tarn::VideoFrame(image);
    }
    case 10: {  // borrowing a QImage
        const int width = 1 + in.size(63);
        const int height = 1 + in.size(63);
        keep.borrowed = QImage(width, height, QImage::Format_ARGB32);
        keep.borrowed.fill(in.byte());
        return tarn::VideoFrame(keep.borrowed, tarn::VideoFrame());
    }
    default: {  // a consistent frame, without alpha plane now and then
        const int width = 1 + in.size(47);
        const int height = 1 + in.size(47);
        tarn::VideoFrame frame(width, height, format, tarn::BufferProperties(1 << (in.byte() % 7)));
        if (in.byte() & 1)
            frame = tarn::VideoFrame(frame.impl()->qVideoFrameY(), frame.impl()->qVideoFrameU(),
                                     frame.impl()->qVideoFrameV(), frame.pixelFormat());
        return frame;
    }
    }
}

QImage makeImage(Reader& in)
{
    static const QImage::Format formats[] = {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888,
                                             QImage::Format_Indexed8, QImage::Format_Alpha8,
                                             QImage::Format_ARGB32_Premultiplied};
    const QImage::Format format = formats[in.byte() % 6];
    const int width = 1 + in.size(63);
    const int height = 1 + in.size(63);
    QImage image(width, height, format);
    if (format == QImage::Format_Indexed8)
        image.setColorCount(2);
    image.fill(in.byte());
    return image;
}

tarn::VideoFrame::MapMode mapModeOf(uint8_t pick)
{
    static const tarn::VideoFrame::MapMode modes[] = {tarn::VideoFrame::NotMapped, tarn::VideoFrame::ReadOnly,
                                                      tarn::VideoFrame::WriteOnly, tarn::VideoFrame::ReadWrite};
    return modes[pick % 4];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Every field is read into a local in statement order (never two reads in one call's arguments), so
    // seeds can be written field by field (fuzz/make_frame_corpora.py).
    Reader in(data, size);
    Keep keep;
    tarn::VideoFrame frame = makeFrame(in, keep);
    paint(frame, in.byte());
    const uint8_t scaleXField = in.byte();
    const int scaleX = scaleXField % 4;
    const int scaleY = in.byte() % 4;
    frame.setScale(scaleX, scaleY);
    frame.setColorRange(scaleXField & 4 ? tarn::ColorRange::Full : tarn::ColorRange::Studio);

    // Deep copies, with caller line widths and alignments (small line widths: they size allocations).
    tarn::BufferProperties properties(static_cast<int>(in.byte()));
    properties.bytesPerLineY = static_cast<int8_t>(in.byte()) * 4;
    properties.bytesPerLineU = static_cast<int8_t>(in.byte()) * 4;
    properties.bytesPerLineV = static_cast<int8_t>(in.byte()) * 4;
    properties.bytesPerLineA = static_cast<int8_t>(in.byte()) * 4;
    properties.alignY = in.byte() % 2 ? static_cast<uint32_t>(in.int32()) : in.byte();
    properties.alignA = in.byte();
    properties.skipAlpha = in.byte() & 1;
    touch(frame.clone(properties));
    const int cloneAlign = in.coordinate();
    const bool cloneAlpha = in.byte() & 1;
    touch(frame.clone(cloneAlign, cloneAlpha));
    const int copyW = in.size(200) - 20;
    const int copyH = in.size(200) - 20;
    const int copyX = in.coordinate();
    const int copyY = in.coordinate();
    const bool fillOutside = in.byte() & 1;
    touch(frame.copy(copyX, copyY, copyW, copyH, properties, fillOutside));

    // Fills and the alpha channel, in whatever mapping the input asks for (nothing may be written through
    // a read-only one).
    const tarn::VideoFrame::MapMode fillMode = mapModeOf(in.byte());
    tarn::Rect rect;
    rect.x = in.coordinate();
    rect.y = in.coordinate();
    rect.width = in.coordinate();
    rect.height = in.coordinate();
    const auto yuv = static_cast<unsigned>(in.int32());
    const auto rgb = static_cast<unsigned>(in.int32());
    const uint8_t sample = in.byte();
    const QImage alphaImage = makeImage(in);
    if (fillMode == tarn::VideoFrame::NotMapped || frame.map(fillMode)) {
        frame.fillYuv(yuv, rect);
        frame.fillRgb(rgb, rect);
        frame.fillY(sample, rect);
        frame.fillU(sample, rect);
        frame.fillV(sample, rect);
        if (frame.impl())
            frame.impl()->fill(sample, sample, sample, rect.x, rect.y, rect.width, rect.height);
        tarn::qImageAlphaChannel2videoFrame(alphaImage, frame);
        frame.unmap();
    }
    touch(frame);

    // Images drawn in, by the frame conversions (possibly enlarging the frame) and by the FFmpeg module.
    const QImage image = makeImage(in);
    const bool drawIntoFrame = in.byte() & 1;
    tarn::VideoFrame drawn = drawIntoFrame ? frame : frame.clone(tarn::BufferProperties(16));
    const bool enlarge = in.byte() & 1;
    // Enlarging grows the frame by the position: keep it small there so one input stays cheap.
    const int drawX = enlarge ? in.size(200) - 100 : in.coordinate();
    const int drawY = enlarge ? in.size(200) - 100 : in.coordinate();
    const int divisor = static_cast<int8_t>(in.byte()) % 4;
    tarn::qimage2videoFrame(image, drawn, drawX, drawY, enlarge, 0, divisor);
    touch(drawn);
    const tarn::VideoFrame::MapMode moduleMode = mapModeOf(in.byte());
    const int moduleX = in.coordinate();
    const int moduleY = in.coordinate();
    if (moduleMode == tarn::VideoFrame::NotMapped || frame.map(moduleMode)) {
        tarn::FFmpegModule::qimageToVideoFrame(image, frame, QPoint(moduleX, moduleY));
        frame.unmap();
    }
    touch(frame);

    // Rendered out: the FFmpeg module into a caller's image, convertToQImage, convertToFormat, save.
    const int renderedWidth = 1 + in.size(63);
    const int renderedHeight = 1 + in.size(63);
    QImage rendered(renderedWidth, renderedHeight, in.byte() & 1 ? QImage::Format_RGB32 : QImage::Format_RGB888);
    rendered.fill(0);
    if (frame.map()) {
        tarn::FFmpegModule::videoFrameToQImage(frame, rendered);
        frame.unmap();
    }
    touch(rendered);
    const int x = in.coordinate(), y = in.coordinate(), w = in.coordinate(), h = in.coordinate();
    const int imageWidth = in.size(64), imageHeight = in.size(64);
    // Output ratios stay small (the output size is their product with the rectangle).
    const int numX = in.size(8) - 2, denX = in.size(8) - 2, numY = in.size(8) - 2, denY = in.size(8) - 2;
    touch(frame.convertToQImage(F::Format_Invalid, x, y, w, h, imageWidth, imageHeight, numX, denX, numY, denY));
    const F::TarnPixelFormat converted = formatOf(in.byte());
    touch(frame.convertToFormat(converted));
    if (in.byte() == 0xA5)
        frame.save(QStringLiteral("/dev/null/frame.png"));  // rendered, then refused by the writer

    // Blending and scaling, each way round, with a second fuzzed frame.
    Keep keepOther;
    tarn::VideoFrame other = makeFrame(in, keepOther);
    const uint8_t otherSeed = in.byte();
    paint(other, otherSeed);
    other.setColorRange(otherSeed & 1 ? tarn::ColorRange::Full : tarn::ColorRange::Studio);
    const int alpha = in.coordinate();
    const int blendX = in.coordinate(), blendY = in.coordinate();
    frame.alphaBlending(blendX, blendY, other, alpha);
    const int backX = in.coordinate(), backY = in.coordinate(), backAlpha = in.coordinate();
    other.alphaBlending(backX, backY, frame, backAlpha);
    touch(frame);
    touch(other);
    const int sx = in.coordinate(), sy = in.coordinate(), sw = in.coordinate(), sh = in.coordinate();
    frame.scaleTo(other, sx, sy, sw, sh);
    const int tx = in.coordinate(), ty = in.coordinate(), tw = in.coordinate(), th = in.coordinate();
    other.scaleTo(frame, tx, ty, tw, th);
    touch(other);
    touch(frame);
    return 0;
}
