// Fuzzes FFmpegModule::decode: the first byte picks the codec selector, the rest is split into packets
// at every "PKT!" marker. Every byte of every decoded frame is read, so uninitialised output shows under
// MemorySanitizer and stray sizes under AddressSanitizer; the first frame also goes through
// videoFrameToQImage, is cloned and has an image drawn into it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <QByteArray>
#include <QImage>

#include <tarn/ffmpeg_module.h>
#include <tarn/video_frame.h>

namespace {

constexpr char kSeparator[] = "PKT!";
constexpr size_t kSeparatorSize = sizeof(kSeparator) - 1;

std::vector<QByteArray> splitPackets(const uint8_t* data, size_t size)
{
    std::vector<QByteArray> packets;
    const char* begin = reinterpret_cast<const char*>(data);
    const char* end = begin + size;
    const char* start = begin;
    for (const char* p = begin; p + kSeparatorSize <= end;) {
        if (std::memcmp(p, kSeparator, kSeparatorSize) == 0) {
            packets.emplace_back(start, static_cast<int>(p - start));
            p += kSeparatorSize;
            start = p;
        } else {
            ++p;
        }
    }
    packets.emplace_back(start, static_cast<int>(end - start));
    return packets;
}

unsigned touchPlane(const uchar* bits, int bytesPerLine, int width, int height)
{
    unsigned sum = 0;
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            sum += bits[row * bytesPerLine + col];
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // Selectors 0 to 8: the seven codecs and two that must be refused.
    const int32_t selector = data[0] % 9;
    tarn::FFmpegModule module(tarn::DecodeContext{selector});

    std::vector<tarn::VideoFrame> frames;
    for (QByteArray& packet : splitPackets(data + 1, size - 1)) {
        const int before = packet.size();
        const bool decoded = module.decode(packet, frames);
        if (decoded != !frames.empty() || (module.isOpened() && packet.size() != before + 64))
            __builtin_trap();
    }

    volatile unsigned sink = 0;
    for (tarn::VideoFrame& frame : frames) {
        if (frame.pixelFormat() != tarn::VideoFrame::Format_YUV420P || !frame.map(tarn::VideoFrame::ReadOnly))
            __builtin_trap();
        sink = sink + touchPlane(frame.bitsY(), frame.bytesPerLineY(), frame.widthY(), frame.heightY());
        sink = sink + touchPlane(frame.bitsU(), frame.bytesPerLineU(), frame.widthU(), frame.heightU());
        sink = sink + touchPlane(frame.bitsV(), frame.bytesPerLineV(), frame.widthV(), frame.heightV());
        if (frame == frames.front()) {
            QImage image(33, 17, QImage::Format_RGB888);
            tarn::FFmpegModule::videoFrameToQImage(frame, image);
            sink = sink + image.constBits()[image.sizeInBytes() - 1];
        }
        frame.unmap();
        if (frame == frames.front()) {
            // The decoded frame as a caller would go on with it: a deep copy, and an image drawn into it.
            tarn::VideoFrame clone = frame.clone(tarn::BufferProperties(32));
            if (!clone.map(tarn::VideoFrame::ReadOnly))
                __builtin_trap();
            sink = sink + touchPlane(clone.bitsY(), clone.bytesPerLineY(), clone.widthY(), clone.heightY());
            clone.unmap();
            QImage drawn(9, 7, QImage::Format_ARGB32);
            drawn.fill(0x80402010);
            tarn::FFmpegModule::qimageToVideoFrame(drawn, frame, QPoint(-9, -7));
        }
    }
    (void)sink;
    return 0;
}
