/*
 * Checks VideoFrame as a handle around one shared implementation. A default handle has no
 * implementation, and each getter tested on it returns a fixed zero, null, empty or default value.
 * Setters and mutable accessors create the implementation on first write. Copies and assignments
 * share that implementation, so a write through one handle is read through the others.
 * fromImplementation over a VideoFrameQt copy keeps the pixels after its source is gone. Further
 * tests cover the constructors' formats, strides and alignment, and copy handles on two threads to
 * stress the shared count.
 */
#include <tarn/video_frame.h>
#include <tarn/video_frame_qt.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tarn {
namespace {

// The handle holds nothing beyond one shared pointer, which is why copying it shares everything
// below rather than duplicating it.
static_assert(sizeof(VideoFrame) == sizeof(std::shared_ptr<int>), "a handle is one shared pointer");

using F = PixelFormats;

TEST(VideoFrame, NullHandleReadsFixedValues)
{
    // Const, so only getters are reached; the impl() check shows none of them created an
    // implementation.
    const VideoFrame null;
    EXPECT_TRUE(null.isNull());
    EXPECT_FALSE(null.isValid());
    EXPECT_EQ(null, VideoFrame());
    EXPECT_EQ(null.impl(), nullptr);
    // Every numeric getter of a null handle reads 0, including the plane-position helpers given a
    // nonzero argument; id() is cast only so that all the values fit one array.
    const long long zeros[] = {
        static_cast<long long>(null.id()), null.streamId(), null.getScaleX(), null.getScaleY(),
        null.maximalWidth(), null.maximalHeight(), null.decodingDurationNanoSecs(), null.width(), null.height(),
        null.widthU(), null.heightV(), null.widthA(), null.bytesPerLine(), null.bytesPerLineU(),
        null.bytesPerLineA(), null.mappedBytes(), null.mappedBytesV(), null.xPosPlaneUV(9), null.yPosPlaneUV(9),
    };
    for (long long value : zeros)
        EXPECT_EQ(value, 0);
    const uchar* pointers[] = {null.bits(), null.bitsY(), null.bitsU(), null.bitsV(), null.bitsA(),
                               null.lineY(2), null.lineU(2), null.lineV(2)};
    for (const uchar* p : pointers)
        EXPECT_EQ(p, nullptr);
    EXPECT_EQ(null.pixelFormat(), F::Format_Invalid);
    // With no implementation the range reads Studio, not Full, so a frame that never had a range
    // set reports studio range.
    EXPECT_EQ(null.colorRange(), ColorRange::Studio);
    EXPECT_FALSE(null.areSeparatePlanes());
    EXPECT_FALSE(null.isMapped());
    EXPECT_EQ(null.mapMode(), VideoFrame::NotMapped);
    EXPECT_TRUE(null.attachedData().isEmpty());
    // With nothing attached, the out-parameter overload returns its argument unchanged, so a
    // prefilled buffer survives.
    QByteArray out("keep");
    EXPECT_EQ(null.attachedData(out), QByteArray("keep"));
    EXPECT_TRUE(null.image().isNull());
    EXPECT_TRUE(null.isNullImage());
    EXPECT_FALSE(null.isValidImage());
    EXPECT_TRUE(null.viewName().isEmpty());
    EXPECT_TRUE(null.viewNameStdString().empty());
    // Mapping fails on a null handle rather than creating an implementation, and unmap() does
    // nothing.
    EXPECT_FALSE(null.map());
    EXPECT_FALSE(null.mapIfNotMapped());
    null.unmap();
    EXPECT_EQ(null.renderTimings().decodedNSecs, 0);

    // Non-const, so the overloads that take a map mode are reached; the final checks show none of
    // them bound the handle.
    VideoFrame writableNull;
    EXPECT_FALSE(writableNull.map(VideoFrame::ReadWrite));
    EXPECT_FALSE(writableNull.mapIfNotMapped(VideoFrame::ReadOnly));
    EXPECT_FALSE(writableNull.isMapped());
    writableNull.unmap();
    EXPECT_TRUE(writableNull.isNull());
    EXPECT_EQ(writableNull.impl(), nullptr);  // none of these bound the handle
}

TEST(VideoFrame, NullImageReferenceIsOneSharedObject)
{
    VideoFrame a, b;
    // Both null handles return the address of one shared empty image, so the reference is not
    // storage owned by either handle.
    EXPECT_EQ(&a.imageRef(), &b.imageRef());
    EXPECT_TRUE(a.imageRef().isNull());
}

TEST(VideoFrame, WritingMembersBindANullHandle)
{
    VideoFrame frame;
    // A setter on a null handle creates the implementation, and the scale factors then read 1
    // instead of the 0 a null handle gives.
    frame.setId(5);
    ASSERT_NE(frame.impl(), nullptr);
    EXPECT_EQ(frame.id(), 5u);
    EXPECT_EQ(frame.getScaleX(), 1);
    EXPECT_EQ(frame.getScaleY(), 1);
    // isNull() looks at content (planes or image), not at whether an implementation exists, so
    // this frame is null yet unequal to a default handle.
    EXPECT_TRUE(frame.isNull());  // no plane, no image
    EXPECT_NE(frame, VideoFrame());

    VideoFrame imaged;
    tarn::Image image;
    image.setType('h');
    // A typed image is enough content to make the frame non-null.
    imaged.setImage(image);
    EXPECT_FALSE(imaged.isNull());
    EXPECT_TRUE(imaged.isValidImage());

    VideoFrame decorated;
    // The mutable-reference accessor must return storage to write into, so it also creates the
    // implementation.
    decorated.decorationsRectsRef().push_back(QRect(0, 0, 1, 1));
    EXPECT_NE(decorated.impl(), nullptr);

    VideoFrame ranged;
    ranged.setColorRange(ColorRange::Full);
    ASSERT_NE(ranged.impl(), nullptr);
    EXPECT_EQ(ranged.impl()->colorRange(), ColorRange::Full);
    EXPECT_EQ(VideoFrame(ranged).colorRange(), ColorRange::Full);  // handles share the implementation
}

TEST(VideoFrame, CopiesShareOneImplementation)
{
    VideoFrame first(8, 4, F::Format_YUV420P, BufferProperties());
    // Equality compares implementations, so a copy is equal, and the setters called on second are
    // read back through first.
    VideoFrame second = first;
    EXPECT_EQ(first, second);
    second.setStreamId(7);
    EXPECT_EQ(first.streamId(), 7u);
    second.setViewName(QByteArray("east"));
    EXPECT_EQ(first.viewName(), QByteArray("east"));

    VideoFrame third;
    third = first;
    third = first;  // assignment from the same implementation changes nothing
    EXPECT_EQ(third.impl(), first.impl());
    // Assigning a default handle drops only this handle's share; first and second keep the
    // implementation.
    third = VideoFrame();
    EXPECT_TRUE(third.isNull());
    EXPECT_EQ(first.impl(), second.impl());

    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(0);
    EXPECT_NE(VideoFrame(image), VideoFrame(image));  // equal pictures, distinct frames
}

TEST(VideoFrame, ViewNameRoundTripsUtf8)
{
    VideoFrame frame;
    // A name with non-ASCII UTF-8 bytes; both setter and getter forms must pass the bytes through
    // unchanged.
    const std::string name = "Caméra \xe5\x8c\x97";
    frame.setViewName(name);
    EXPECT_EQ(frame.viewNameStdString(), name);
    EXPECT_EQ(frame.viewName(), QByteArray::fromStdString(name));
}

TEST(VideoFrame, ConstructorsForwardToTheImplementation)
{
    // 7x5 in 4:2:0: chroma width rounds up to 4, and the luma stride reads 7, so luma row 2 starts
    // 2*7 = 14 bytes in and chroma row 1 starts 4 bytes in.
    VideoFrame planar(7, 5, F::Format_YUV420P, BufferProperties(32));
    EXPECT_EQ(planar.pixelFormat(), F::Format_YUV420P);
    EXPECT_TRUE(planar.areSeparatePlanes());
    EXPECT_EQ(planar.widthU(), 4);
    ASSERT_TRUE(planar.map(VideoFrame::ReadWrite));
    EXPECT_EQ(planar.mapMode(), VideoFrame::ReadWrite);
    // Reports success on a frame that is already mapped.
    EXPECT_TRUE(planar.mapIfNotMapped(VideoFrame::ReadOnly));
    EXPECT_EQ(planar.bytesPerLine(), 7);
    EXPECT_EQ(planar.lineY(2), planar.bitsY() + 14);
    EXPECT_EQ(planar.lineU(1), planar.bitsU() + 4);
    planar.unmap();
    EXPECT_FALSE(planar.isMapped());

    // Each constructor below passes the same sizes; a trailing 64 gives a mapped start on a
    // 64-byte boundary, and a trailing true gives separate planes.
    VideoFrame single(64, 8, 8, 8, F::Format_Y8);
    EXPECT_FALSE(single.areSeparatePlanes());
    EXPECT_EQ(single.pixelFormat(), F::Format_Y8);
    VideoFrame aligned(64, 8, 8, 8, F::Format_Y8, 64);
    ASSERT_TRUE(aligned.map());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned.bits()) % 64, 0u);
    aligned.unmap();
    VideoFrame split(64, 8, 8, 8, F::Format_YUV420P, true);
    EXPECT_TRUE(split.areSeparatePlanes());
    EXPECT_EQ(split.widthV(), 4);

    // Three plane buffers sized for a 4x4 picture in 4:2:0, so the chroma height is 2; no alpha
    // buffer is given and alpha is not used.
    VideoFrame buffers(new MemoryVideoBuffer(16, 4, 8), new MemoryVideoBuffer(4, 2, 8), new MemoryVideoBuffer(4, 2, 8),
                       QSize(4, 4), F::Format_YUV420P);
    EXPECT_EQ(buffers.heightU(), 2);
    EXPECT_FALSE(buffers.impl()->useAlpha());

    tarn::Image image;
    image.setType('j');
    VideoFrame fromImage(image);
    EXPECT_TRUE(fromImage.isNull());
    EXPECT_TRUE(fromImage.isValidImage());

    QImage canvas(4, 2, QImage::Format_RGB32);
    canvas.fill(0);
    VideoFrame source;
    source.setId(12);
    // The picture-plus-frame constructor takes the id from the given frame; with a null source the
    // id stays 0, but the picture alone makes the frame valid.
    VideoFrame borrowed(canvas, source);
    EXPECT_EQ(borrowed.id(), 12u);
    VideoFrame borrowedFromNull(canvas, VideoFrame());
    EXPECT_EQ(borrowedFromNull.id(), 0u);
    EXPECT_TRUE(borrowedFromNull.isValid());
}

TEST(VideoFrame, DecodedFrameCopiesOutliveTheirSource)
{
    std::vector<VideoFrame> kept;
    {
        // A 3x3 luma plane filled row by row with 100 to 108, so row 2, column 2 is index 8,
        // holding 108.
        tarncodecs::DecodedFrame decoded(3, 3, tarncodecs::PixelYUV420P);
        for (uint32_t i = 0; i < 9; ++i)
            decoded.plane(0).data->data()[i] = static_cast<uint8_t>(100 + i);
        VideoFrame source(std::move(decoded));
        // A deep implementation copy, as the queued-signal and cache paths of hosts make them.
        kept.push_back(VideoFrame::fromImplementation(VideoFrameQt(*source.impl())));
    }
    // The DecodedFrame and the source handle went out of scope at the closing brace, so this map
    // reads only the copy's own data.
    ASSERT_TRUE(kept[0].map());
    EXPECT_EQ(kept[0].lineY(2)[2], 108);
    kept[0].unmap();
}

// Handles of one frame copied, assigned and dropped on two threads at once: the shared count must hold
// (run under ThreadSanitizer as well).
TEST(VideoFrame, HandlesCopiedAndDestroyedOnTwoThreads)
{
    // One frame shared by both threads; checking the id of each dropped copy catches a handle that
    // lost its implementation.
    VideoFrame original(16, 16, F::Format_YUV420P, BufferProperties());
    original.setId(42);
    std::atomic<bool> go{false};
    auto work = [&](int seed) {
        // Both threads spin until released together, so their copying overlaps.
        while (!go.load())
            std::this_thread::yield();
        std::vector<VideoFrame> copies;
        for (int i = 0; i < 20000; ++i) {
            // At most 16 copies stay alive, so each iteration both adds and drops a reference on
            // the one shared count.
            copies.push_back(original);
            if (copies.size() > 16) {
                VideoFrame moved = std::move(copies.front());
                copies.erase(copies.begin());
                if (moved.id() != 42u)
                    ADD_FAILURE() << seed;
            }
        }
    };
    std::thread a(work, 1), b(work, 2);
    go = true;
    a.join();
    b.join();
    EXPECT_EQ(original.impl()->id(), 42u);
    EXPECT_EQ(original.id(), 42u);
}

}  // namespace
}  // namespace tarn
