// Frames whose stated geometry does not match their memory, built through the public constructors, driven
// through every operation that reaches plane memory. Each operation either succeeds (where the frame holds
// what it needs) or gives its own failure result; under the sanitizer suite none may touch memory outside
// the planes. The first row is a consistent frame, so every operation is shown able to succeed.

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <tarn/ffmpeg_module.h>
#include <tarn/frame_conversion.h>

#include "common/test_support.h"
#include "frame_operations/frame_test_helpers.h"

namespace tarn {
namespace {

using namespace frametest;

// Because every painted byte is nonzero, copies and renderings can tell source bytes that came
// through from the black written where reading failed.
constexpr uint8_t kMarker = 0x5A;  // every readable plane byte before an operation
constexpr int kSide = 8;

// Sets every byte a plane maps (whatever its stated geometry) to kMarker.
void paint(VideoFrame& frame)
{
    // Frames that cannot be mapped are left unpainted; for some hostile geometries that is the
    // expected path.
    if (!frame.map(VideoFrame::ReadWrite))
        return;
    VideoFrameQt* impl = frame.impl();
    for (QVideoFrame plane : {impl->qVideoFrameY(), impl->qVideoFrameU(), impl->qVideoFrameV(), impl->qVideoFrameA()})
        if (plane.bits() && plane.mappedBytes() > 0)
            std::memset(plane.bits(), kMarker, static_cast<size_t>(plane.mappedBytes()));
    frame.unmap();
}

// The bytes the luma plane maps (empty when it cannot be mapped).
std::vector<uint8_t> lumaBytes(const VideoFrame& frame)
{
    std::vector<uint8_t> bytes;
    // The result is empty when mapping fails, so an unmappable frame compares equal before and
    // after in Fill.
    if (!frame.map())
        return bytes;
    const QVideoFrame plane = frame.impl()->qVideoFrameY();
    if (plane.bits() && plane.mappedBytes() > 0)
        bytes.assign(plane.bits(), plane.bits() + plane.mappedBytes());
    frame.unmap();
    return bytes;
}

QAbstractVideoBuffer* bufferOf(int bytes, int bytesPerLine)
{
    return new MemoryVideoBuffer(bytes, bytesPerLine, 8);
}

QVideoFrame planeOf(int width, int height, int bytes, int bytesPerLine)
{
    // The stated size and the buffer's byte count are independent, so a plane can claim more
    // samples than its memory holds.
    return QVideoFrame(bufferOf(bytes, bytesPerLine), QSize(width, height), QVideoFrame::Format_Y8);
}

// Memory pages whose last byte is followed by an inaccessible page; frames borrow them.
struct GuardedMemory {
    // Memory is placed so the last usable byte sits just before a PROT_NONE page, and any read or
    // write past it faults.
    explicit GuardedMemory(size_t bytes)
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        // The byte count is rounded up to whole pages, plus one page for the guard. With 4096-byte
        // pages and 64 bytes: length = (1 + 1) * 4096 = 8192, and data = base + 8192 - 4096 - 64 =
        // base + 4032.
        length = ((bytes + page - 1) / page + 1) * page;
        base = static_cast<uint8_t*>(mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(base + length - page, page, PROT_NONE);
        data = base + length - page - bytes;
    }
    // The whole mapping is released, guard page included.
    ~GuardedMemory() { munmap(base, length); }
    uint8_t* base;
    uint8_t* data;
    size_t length;
};

// A 4:2:0 frame over borrowed memory that ends exactly with each plane's last row.
VideoFrame frameEndingAtItsLastRows()
{
    // The static storage outlives every frame built from it across calls. The chroma size
    // evaluates left to right: 4 * 8 / 2 = 16 bytes, the 4 x 4 plane 4:2:0 needs.
    static GuardedMemory y(kSide * kSide), u(kSide / 2 * kSide / 2), v(kSide / 2 * kSide / 2);
    return VideoFrame(new MemoryVideoBuffer(y.data, kSide * kSide, kSide, nullptr, 0, false),
                      new MemoryVideoBuffer(u.data, kSide * kSide / 4, kSide / 2, nullptr, 0, false),
                      new MemoryVideoBuffer(v.data, kSide * kSide / 4, kSide / 2, nullptr, 0, false),
                      QSize(kSide, kSide), F::Format_YUV420P);
}

// Each operation is its own bit, so a Geometry's succeeds mask can name any set of them.
enum Operation : unsigned {
    Clone = 1u << 0,
    CloneWithAlpha = 1u << 1,
    Copy = 1u << 2,
    Fill = 1u << 3,
    BlendInto = 1u << 4,
    BlendFrom = 1u << 5,
    ScaleFrom = 1u << 6,
    ScaleInto = 1u << 7,
    RenderImage = 1u << 8,
    ConvertFormat = 1u << 9,
    DrawImage = 1u << 10,
    DrawAlpha = 1u << 11,
    ModuleDrawImage = 1u << 12,
    ModuleRenderImage = 1u << 13,
    Save = 1u << 14,
};
// The low 15 bits are set, one for each enumerator from Clone (bit 0) to Save (bit 14).
constexpr unsigned kEverything = (1u << 15) - 1;

struct Geometry {
    const char* name;
    // Called once per operation, so each operation starts from a freshly built frame.
    std::function<VideoFrame()> make;
    unsigned succeeds;  // operations that succeed on this frame; every other one gives its failure result
};

// Consistent frames the operations pair the hostile one with.
VideoFrame goodFrame(int side)
{
    // Painted, so the bytes it contributes also hold the marker.
    VideoFrame frame(side, side, F::Format_YUV420P, BufferProperties(16));
    paint(frame);
    return frame;
}

QImage solid(int width, int height, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(width, height, format);
    // Half-transparent and not black, so drawing it changes samples and renderings differ from an
    // empty result.
    image.fill(qRgba(200, 40, 90, 128));
    return image;
}

// Compares Y, U and V only. A clone counts as losing a plane when that plane was valid in the
// source but is invalid in the clone.
bool anyPlaneLost(const VideoFrame& source, const VideoFrame& clone)
{
    const VideoFrameQt* from = source.impl();
    const VideoFrameQt* to = clone.impl();
    return (from->qVideoFrameY().isValid() && !to->qVideoFrameY().isValid()) ||
           (from->qVideoFrameU().isValid() && !to->qVideoFrameU().isValid()) ||
           (from->qVideoFrameV().isValid() && !to->qVideoFrameV().isValid());
}

// Whether the operation succeeded, read from its own result.
bool run(Operation operation, VideoFrame frame)
{
    switch (operation) {
    case Clone: {
        const VideoFrame clone = frame.clone(BufferProperties(16));
        // Success needs a valid clone that kept every plane the source had.
        return clone.isValid() && !anyPlaneLost(frame, clone);
    }
    case CloneWithAlpha: {
        const VideoFrame clone = frame.clone(32, true);
        return clone.isValid() && !anyPlaneLost(frame, clone);
    }
    case Copy: {
        // Copied source bytes show as the marker; what could not be read is filled with black.
        const std::vector<uint8_t> luma = lumaBytes(frame.copy(0, 0, kSide, kSide, defaultBufferProperties, true));
        return std::find(luma.begin(), luma.end(), kMarker) != luma.end();
    }
    case Fill: {
        // The luma snapshot is taken before mapping for writing; success is judged by the luma
        // bytes changing.
        const std::vector<uint8_t> before = lumaBytes(frame);
        if (!frame.map(VideoFrame::ReadWrite))
            return false;
        frame.fillYuv(0x102030, tarn::Rect{0, 0, kSide, kSide});
        frame.fillY(0x40, tarn::Rect{1, 1, 2, 2});
        // A zero-size rectangle reaches the plane edges, so these cover the whole chroma planes.
        frame.fillU(0x50, tarn::Rect{0, 0, 0, 0});
        frame.fillV(0x60, tarn::Rect{0, 0, 0, 0});
        frame.impl()->fill(qRgb(9, 9, 9), QRect(0, 0, kSide, kSide));
        frame.unmap();
        return lumaBytes(frame) != before;
    }
    case BlendInto:
        // The frame under test is the target here, with a painted 4 x 4 frame blended at its
        // origin.
        return frame.alphaBlending(0, 0, goodFrame(kSide / 2), 128);
    case BlendFrom: {
        VideoFrame target = goodFrame(2 * kSide);
        // The frame under test is the overlay here, on a painted 16 x 16 target.
        return target.alphaBlending(0, 0, frame, 128);
    }
    case ScaleFrom: {
        VideoFrame target = goodFrame(kSide / 2);
        // The frame under test is the scaling source here, with a 4 x 4 target.
        return frame.scaleTo(target, 0, 0, -1, -1);
    }
    case ScaleInto:
        // The frame under test is the scaling destination here, with a 16 x 16 source.
        return goodFrame(2 * kSide).scaleTo(frame, 0, 0, -1, -1);
    case RenderImage: {
        // An image of the asked size either way; a frame that cannot be read leaves it black.
        const QImage image = frame.convertToQImage(F::Format_Invalid, 0, 0, -1, -1, kSide, kSide, 0, 0, 0, 0);
        return !image.isNull() && image.pixel(1, 1) != qRgb(0, 0, 0);
    }
    case ConvertFormat:
        return frame.impl()->convertToFormat(F::Format_YUV444P).isValid();
    case DrawImage:
        return qimage2videoFrame(solid(4, 4, QImage::Format_RGB32), frame, 0, 0, false, 0, 1);
    case DrawAlpha:
        // The image is capped at 64 x 64 so the INT_MAX-wide frame does not ask for an image too
        // large to allocate.
        return qImageAlphaChannel2videoFrame(solid(std::min(frame.width(), 64), std::min(frame.height(), 64)), frame);
    case ModuleDrawImage:
        return FFmpegModule::qimageToVideoFrame(solid(4, 4, QImage::Format_RGB32), frame, QPoint(0, 0));
    case ModuleRenderImage: {
        QImage image = solid(kSide, kSide, QImage::Format_RGB32);
        // The frame is mapped before reading and unmapped afterwards, so the unmapped check after
        // each operation still holds.
        if (!frame.map())
            return false;
        const bool rendered = FFmpegModule::videoFrameToQImage(frame, image);
        frame.unmap();
        return rendered;
    }
    case Save: {
        const std::string path = test::scratchDir("hostile_geometry") + "/frame.png";
        // Any earlier file is removed first, so only this call's output can make the load succeed.
        // save's own result is not used.
        std::remove(path.c_str());
        frame.save(QString::fromStdString(path));
        return !QImage(QString::fromStdString(path)).isNull();
    }
    }
    // Only reached for a value outside the enumeration.
    return false;
}

// Used only to label failure messages.
const char* nameOf(Operation operation)
{
    switch (operation) {
    case Clone: return "clone(properties)";
    case CloneWithAlpha: return "clone(align, alpha)";
    case Copy: return "copy";
    case Fill: return "fills";
    case BlendInto: return "alphaBlending into the frame";
    case BlendFrom: return "alphaBlending of the frame as overlay";
    case ScaleFrom: return "scaleTo from the frame";
    case ScaleInto: return "scaleTo into the frame";
    case RenderImage: return "convertToQImage";
    case ConvertFormat: return "convertToFormat";
    case DrawImage: return "qimage2videoFrame";
    case DrawAlpha: return "qImageAlphaChannel2videoFrame";
    case ModuleDrawImage: return "FFmpegModule::qimageToVideoFrame";
    case ModuleRenderImage: return "FFmpegModule::videoFrameToQImage";
    case Save: return "save";
    }
    return "?";
}

TEST(HostileGeometry, EveryOperationGivesItsResultAndStaysInsideThePlanes)
{
    const int chroma = kSide / 2;
    const Geometry geometries[] = {
        {"consistent 8 x 8 4:2:0 frame with alpha plane",
         [] { return VideoFrame(kSide, kSide, F::Format_YUV420P, BufferProperties(16)); }, kEverything},
        {"planes ending exactly with their last rows (guard pages after them)", frameEndingAtItsLastRows,
         kEverything & ~DrawAlpha},  // no alpha plane to draw into
        {"byte-count frame whose planes are smaller than its geometry",
         [] { return VideoFrame(64, 100, 100, 100, F::Format_YUV420P, true); }, 0},
        {"luma plane of 8 x 8 over 10 bytes",
         [=] {
             // The luma plane has 10 bytes where 8 x 8 needs 64.
             return VideoFrame(bufferOf(10, kSide), bufferOf(chroma * chroma, chroma), bufferOf(chroma * chroma, chroma),
                               QSize(kSide, kSide), F::Format_YUV420P);
         },
         0},
        {"luma plane one byte short of its last row",
         [=] {
             // 63 bytes: the luma plane's last row is one byte short.
             return VideoFrame(bufferOf(kSide * kSide - 1, kSide), bufferOf(chroma * chroma, chroma),
                               bufferOf(chroma * chroma, chroma), QSize(kSide, kSide), F::Format_YUV420P);
         },
         0},
        {"luma bytes per line below the width",
         [=] {
             // A 4-byte line is below the 8-sample width, so the rows as stated would overlap.
             return VideoFrame(bufferOf(kSide * kSide, kSide / 2), bufferOf(chroma * chroma, chroma),
                               bufferOf(chroma * chroma, chroma), QSize(kSide, kSide), F::Format_YUV420P);
         },
         0},
        {"negative bytes per line",
         [=] {
             return VideoFrame(bufferOf(kSide * kSide, -kSide), bufferOf(chroma * chroma, -chroma),
                               bufferOf(chroma * chroma, -chroma), QSize(kSide, kSide), F::Format_YUV420P);
         },
         0},
        {"chroma planes too small for the format",
         [] {
             // Chroma is 2 x 2 where an 8 x 8 4:2:0 frame needs 4 x 4. The mask lists the
             // operations expected to succeed anyway.
             return VideoFrame(planeOf(kSide, kSide, kSide * kSide, kSide), planeOf(2, 2, 4, 2), planeOf(2, 2, 4, 2),
                               F::Format_YUV420P);
         },
         Clone | CloneWithAlpha | Copy | Fill | BlendInto | DrawImage | ModuleDrawImage},  // what needs 2 x 2 chroma
        {"alpha plane smaller than the picture",
         [=] {
             // Only the alpha plane is undersized, so DrawAlpha is the only operation expected to
             // fail.
             return VideoFrame(planeOf(kSide, kSide, kSide * kSide, kSide), planeOf(chroma, chroma, chroma * chroma, chroma),
                               planeOf(chroma, chroma, chroma * chroma, chroma), planeOf(2, 2, 4, 2), F::Format_YUV420P);
         },
         kEverything & ~DrawAlpha},
        {"planes that map no memory",
         [=] {
             // Each plane claims 64 bytes over a null pointer.
             auto none = [] { return new MemoryVideoBuffer(nullptr, 64, kSide, nullptr, 0, false); };
             return VideoFrame(none(), none(), none(), QSize(kSide, kSide), F::Format_YUV420P);
         },
         0},
        {"decoded frame whose luma buffer is short",
         [=] {
             tarncodecs::DecodedFrame::Planes planes;
             // The decoded luma buffer holds 10 bytes against 64 needed.
             planes[0] = std::make_unique<tarncodecs::Plane>(tarncodecs::Buffer::allocate(10), kSide);
             planes[1] = std::make_unique<tarncodecs::Plane>(tarncodecs::Buffer::allocate(chroma * chroma), chroma);
             planes[2] = std::make_unique<tarncodecs::Plane>(tarncodecs::Buffer::allocate(chroma * chroma), chroma);
             return VideoFrame(tarncodecs::DecodedFrame(kSide, kSide, tarncodecs::PixelYUV420P, std::move(planes)));
         },
         0},
        {"single plane in Qt's 4:2:0 format, one row high (Qt would divide by its chroma rows)",
         [] { return VideoFrame(64, kSide, 1, kSide, F::Format_YUV420P); }, 0},
        {"width beyond any allocation",
         [] { return VideoFrame(INT_MAX, 1, F::Format_YUV420P, defaultBufferProperties); }, 0},
    };
    // The same 15 operations as the enumeration, in bit order.
    const Operation operations[] = {Clone,       CloneWithAlpha, Copy,          Fill,      BlendInto,
                                    BlendFrom,   ScaleFrom,      ScaleInto,     RenderImage, ConvertFormat,
                                    DrawImage,   DrawAlpha,      ModuleDrawImage, ModuleRenderImage, Save};
    for (const Geometry& geometry : geometries) {
        for (Operation operation : operations) {
            // A fresh, painted frame per pair keeps one operation's writes or failures out of the
            // next.
            VideoFrame frame = geometry.make();
            paint(frame);
            // An operation is expected to succeed exactly when its bit is set in the row's mask.
            const bool expected = (geometry.succeeds & operation) != 0;
            EXPECT_EQ(run(operation, frame), expected)
                << geometry.name << ": " << nameOf(operation) << (expected ? " should succeed" : " should fail");
            // Every operation, failed ones included, must leave the frame unmapped.
            EXPECT_FALSE(frame.isMapped()) << geometry.name << ": " << nameOf(operation);
        }
    }
}

}  // namespace
}  // namespace tarn
