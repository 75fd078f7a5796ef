// Fuzzes the frame operations that take geometry from callers: copy (rectangle, line widths, alignment),
// qimage2videoFrame (position, enlarging, vertical divisor, image size and format), alphaBlending,
// convertToQImage and scaleTo. Sizes are capped so that one input stays fast; coordinates are not.
// Every output byte is read so stray sizes show under AddressSanitizer.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <QImage>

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

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

using F = tarn::PixelFormats;

F::TarnPixelFormat formatOf(uint8_t pick)
{
    switch (pick % 4) {
    case 0:
        return F::Format_YUV420P;
    case 1:
        return F::Format_YUV422P;
    case 2:
        return F::Format_YUV444P;
    default:
        return F::Format_Invalid;
    }
}

volatile uint32_t g_sink;

void touch(const tarn::VideoFrame& frame)
{
    if (!frame.isValid() || !frame.map())
        return;
    uint32_t sum = 0;
    tarn::VideoFrameQt* impl = frame.impl();
    for (const QVideoFrame& plane : {impl->qVideoFrameY(), impl->qVideoFrameU(), impl->qVideoFrameV(),
                                     impl->qVideoFrameA()}) {
        if (!plane.bits())
            continue;
        for (int y = 0; y < plane.height(); ++y)
            for (int x = 0; x < plane.width(); ++x)
                sum += plane.bits()[y * plane.bytesPerLine() + x];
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

tarn::VideoFrame makeFrame(Reader& in)
{
    const int width = 1 + in.size(47);
    const int height = 1 + in.size(47);
    tarn::BufferProperties properties(1 << (in.byte() % 7));
    tarn::VideoFrame frame(width, height, formatOf(in.byte()), properties);
    if (frame.map(tarn::VideoFrame::ReadWrite)) {
        tarn::VideoFrameQt* impl = frame.impl();
        const uint8_t seed = in.byte();
        for (QVideoFrame plane : {impl->qVideoFrameY(), impl->qVideoFrameU(), impl->qVideoFrameV(),
                                  impl->qVideoFrameA()})
            for (int y = 0; y < plane.height(); ++y)
                std::memset(plane.bits() + y * plane.bytesPerLine(), seed + y, static_cast<size_t>(plane.width()));
        frame.unmap();
    }
    if (in.byte() & 1)  // sometimes without alpha plane
        frame = tarn::VideoFrame(frame.impl()->qVideoFrameY(), frame.impl()->qVideoFrameU(),
                                 frame.impl()->qVideoFrameV(), frame.pixelFormat());
    frame.setScale(in.byte() % 4, in.byte() % 4);
    return frame;
}

QImage makeImage(Reader& in)
{
    static const QImage::Format formats[] = {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888,
                                             QImage::Format_Indexed8, QImage::Format_Alpha8,
                                             QImage::Format_ARGB32_Premultiplied};
    const QImage::Format format = formats[in.byte() % 6];
    QImage image(1 + in.size(63), 1 + in.size(63), format);
    if (format == QImage::Format_Indexed8)
        image.setColorCount(2);
    image.fill(in.byte());
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in(data, size);
    tarn::VideoFrame frame = makeFrame(in);

    // Cropped copy with caller line widths and alignment. Line widths are caller wishes that size the
    // allocation (up to 2 GiB is honoured), so they stay small here; negative ones are allowed.
    tarn::BufferProperties properties(static_cast<int>(in.byte()));
    properties.bytesPerLineY = static_cast<int8_t>(in.byte()) * 4;
    properties.bytesPerLineU = static_cast<int8_t>(in.byte()) * 4;
    properties.bytesPerLineV = static_cast<int8_t>(in.byte()) * 4;
    properties.bytesPerLineA = static_cast<int8_t>(in.byte()) * 4;
    properties.alignY = in.byte() % 2 ? static_cast<uint32_t>(in.int32()) : in.byte();
    const int copyW = in.size(200) - 20;
    const int copyH = in.size(200) - 20;
    touch(frame.copy(in.coordinate(), in.coordinate(), copyW, copyH, properties, in.byte() & 1));

    // Image drawn in, possibly enlarging the frame.
    const QImage image = makeImage(in);
    tarn::VideoFrame target = frame.clone(tarn::BufferProperties(16));
    // Enlarging grows the frame by the position: keep it small there so one input stays cheap.
    const bool enlarge = in.byte() & 1;
    const int drawX = enlarge ? in.size(200) - 100 : in.coordinate();
    const int drawY = enlarge ? in.size(200) - 100 : in.coordinate();
    tarn::qimage2videoFrame(image, target, drawX, drawY, enlarge, 0, static_cast<int8_t>(in.byte()) % 4);
    touch(target);
    tarn::qImageAlphaChannel2videoFrame(image, frame);

    // Overlay blend of one fuzzed frame into another.
    tarn::VideoFrame overlay = makeFrame(in);
    const int alpha = in.coordinate();
    frame.alphaBlending(in.coordinate(), in.coordinate(), overlay, alpha);
    touch(frame);

    // Rendering and scaling of fuzzed rectangles.
    const int x = in.coordinate(), y = in.coordinate(), w = in.coordinate(), h = in.coordinate();
    // Output ratios stay small (the output size is their product with the rectangle).
    touch(frame.convertToQImage(F::Format_Invalid, x, y, w, h, in.size(64), in.size(64), in.size(8) - 2,
                                in.size(8) - 2, in.size(8) - 2, in.size(8) - 2));
    tarn::VideoFrame scaled = makeFrame(in);
    frame.scaleTo(scaled, in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate());
    touch(scaled);
    return 0;
}
