/*
 * Checks MemoryVideoBuffer, a QAbstractVideoBuffer over one block of bytes that QVideoFrame can
 * wrap. The tests cover its power-of-two helpers, the aligned pointer it maps, its refusals, and
 * how wrapped, owned or deleter-released memory is treated. A buffer maps only once at a time and
 * returns nullptr for NotMapped or when it holds no memory. BufferProperties is checked for its
 * defaults, its equality and the isValid rule that ties alignA to skipAlpha.
 */
#include <tarn/memory_video_buffer.h>

#include <climits>
#include <cstdint>
#include <vector>

#include <QVideoFrame>

#include <gtest/gtest.h>

namespace tarn {
namespace {

TEST(AdjustToPower2, RoundsUpToAPowerOfTwo)
{
    // Zero becomes 1, exact powers stay as they are, and anything else rises to the next power, so
    // 65 becomes 128. 1 << 30 is the largest power of two an int holds.
    const int cases[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {12, 16}, {64, 64}, {65, 128}, {1 << 30, 1 << 30}};
    for (const auto& c : cases)
        EXPECT_EQ(MemoryVideoBuffer::adjustToPower2(c[0]), c[1]) << c[0];
}

TEST(OffsetPointerToPower2, DistanceToNextMultiple)
{
    // The address ends in 0x003. The next multiple of 16 is therefore 13 bytes away, and 12
    // behaves like 16. An alignment of 0 or 1 needs no offset.
    auto* p = reinterpret_cast<unsigned char*>(uintptr_t{0x7f0000001003});
    const int cases[][2] = {{16, 13}, {0, 0}, {1, 0}, {12, 13}, {8, 5}, {4096, 4096 - 3}};
    for (const auto& c : cases)
        EXPECT_EQ(MemoryVideoBuffer::offsetPointerToPower2(p, c[0]), c[1]) << c[0];
    auto* aligned = reinterpret_cast<unsigned char*>(uintptr_t{0x7f0000001000});
    // An address that is already aligned gets an offset of 0, not a whole step of 64.
    EXPECT_EQ(MemoryVideoBuffer::offsetPointerToPower2(aligned, 64), 0);
}

TEST(MemoryVideoBuffer, AllocatedBufferMapsAlignedAndReportsGeometry)
{
    // The alignments 0 and 12 are not powers of two, so the check divides by their rounded values,
    // 1 and 16.
    for (unsigned align : {0u, 1u, 12u, 32u, 64u}) {
        MemoryVideoBuffer buffer(100, 10, align);
        int bytes = -1, bytesPerLine = -1;
        uchar* p = buffer.map(QAbstractVideoBuffer::ReadWrite, &bytes, &bytesPerLine);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % MemoryVideoBuffer::adjustToPower2(int(align)), 0u) << align;
        EXPECT_EQ(bytes, 100);
        EXPECT_EQ(bytesPerLine, 10);
        EXPECT_EQ(buffer.mapMode(), QAbstractVideoBuffer::ReadWrite);
        for (int i = 0; i < 100; ++i)  // the whole usable range lies inside the block (ASan checks)
            p[i] = static_cast<uchar>(i);
        buffer.unmap();
        EXPECT_EQ(buffer.mapMode(), QAbstractVideoBuffer::NotMapped);
    }
}

TEST(MemoryVideoBuffer, MapRefusesNestingNotMappedAndNoMemory)
{
    MemoryVideoBuffer buffer(16, 4, 8);
    ASSERT_NE(buffer.map(QAbstractVideoBuffer::ReadOnly, nullptr, nullptr), nullptr);
    // A second map while the buffer is mapped returns nullptr and keeps the first mode.
    EXPECT_EQ(buffer.map(QAbstractVideoBuffer::WriteOnly, nullptr, nullptr), nullptr);
    EXPECT_EQ(buffer.mapMode(), QAbstractVideoBuffer::ReadOnly);
    buffer.unmap();
    EXPECT_EQ(buffer.map(QAbstractVideoBuffer::NotMapped, nullptr, nullptr), nullptr);
    EXPECT_EQ(buffer.mapMode(), QAbstractVideoBuffer::NotMapped);

    // A wrapped null pointer gives a buffer that refuses to map.
    MemoryVideoBuffer borrowedNull(nullptr, 16, 4, nullptr, 0, false);
    EXPECT_EQ(borrowedNull.map(QAbstractVideoBuffer::ReadOnly, nullptr, nullptr), nullptr);
}

TEST(MemoryVideoBuffer, FailedAllocationLeavesAnEmptyUnmappableBuffer)
{
    // Sizes of -1 and INT_MAX cannot be allocated. map then returns nullptr and leaves the
    // out-parameter at its -1.
    for (int size : {-1, INT_MAX}) {
        MemoryVideoBuffer buffer(size, 10, 64);
        int bytes = -1;
        EXPECT_EQ(buffer.map(QAbstractVideoBuffer::ReadOnly, &bytes, nullptr), nullptr) << size;
        EXPECT_EQ(bytes, -1);
        // Wrapped in a frame the plane cannot be mapped either.
        QVideoFrame frame(new MemoryVideoBuffer(size, 10, 64), QSize(10, 10), QVideoFrame::Format_Y8);
        EXPECT_FALSE(frame.map(QAbstractVideoBuffer::ReadOnly));
    }
}

TEST(MemoryVideoBuffer, WrappedMemoryRecordsOffsetAndIsNotFreed)
{
    std::vector<unsigned char> block(64, 0);
    {
        // map returns the data pointer passed in, not the block's base, along with the given byte
        // count and line length.
        MemoryVideoBuffer buffer(block.data() + 16, 32, 8, block.data(), 0, false);
        int bytes = 0, bytesPerLine = 0;
        EXPECT_EQ(buffer.map(QAbstractVideoBuffer::ReadOnly, &bytes, &bytesPerLine), block.data() + 16);
        EXPECT_EQ(bytes, 32);
        EXPECT_EQ(bytesPerLine, 8);
    }  // would be a double free / invalid free under ASan if the buffer freed the vector's memory
    // The vector is still writable after the buffer is gone, so its memory was not released by the
    // buffer.
    block[0] = 1;

    // Owned blocks handed over are freed with delete[] (a leak here shows under LeakSanitizer).
    auto* owned = new unsigned char[48];
    MemoryVideoBuffer ownedBuffer(owned + 8, 40, 8, owned, 48, true);
    EXPECT_EQ(ownedBuffer.map(QAbstractVideoBuffer::ReadOnly, nullptr, nullptr), owned + 8);
}

// Copies of a QVideoFrame share one buffer, so the deleter runs once, when the last copy goes, and
// receives the memory pointer.
TEST(MemoryVideoBuffer, DeleterRunsOnceWithTheBase)
{
    unsigned char memory[8] = {};
    int calls = 0;
    unsigned char* seen = nullptr;
    {
        QVideoFrame frame(new MemoryVideoBuffer(memory, 8, 8,
                                                [&](unsigned char* p) {
                                                    ++calls;
                                                    seen = p;
                                                }),
                          QSize(8, 1), QVideoFrame::Format_Y8);
        QVideoFrame copy = frame;
        EXPECT_EQ(calls, 0);
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, memory);
}

TEST(BufferProperties, DefaultsAndValidity)
{
    // BufferProperties(8) equals the default, whose alignY and alignA are both 8.
    EXPECT_EQ(BufferProperties(), defaultBufferProperties);
    EXPECT_EQ(BufferProperties(8), defaultBufferProperties);
    EXPECT_NE(BufferProperties(16), defaultBufferProperties);
    EXPECT_EQ(defaultBufferProperties.alignY, 8u);
    EXPECT_EQ(defaultBufferProperties.alignA, 8u);
    EXPECT_EQ(defaultBufferProperties.bytesPerLineY, 0);
    EXPECT_TRUE(defaultBufferProperties.skipAlpha);
    EXPECT_TRUE(defaultBufferProperties.isValid());
    // An alignment of 0 given to the constructor makes the properties invalid.
    EXPECT_FALSE(BufferProperties(0).isValid());

    BufferProperties p(16);
    // With alignA at 0, validity depends on skipAlpha: false makes the properties invalid and true
    // makes them valid.
    p.alignA = 0;
    p.skipAlpha = false;
    EXPECT_FALSE(p.isValid());
    p.skipAlpha = true;
    EXPECT_TRUE(p.isValid());
    p.alignY = 0;  // not part of the test
    EXPECT_TRUE(p.isValid());

    BufferProperties copy;
    copy = p;
    EXPECT_EQ(copy, p);
}

}  // namespace
}  // namespace tarn
