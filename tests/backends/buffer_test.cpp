/*
 * Tests Buffer's allocation sizes, its wrapping of caller memory, growth and file loading. Owned
 * allocations reserve a tenth more capacity than asked. Wrapped memory is copied before it grows.
 * A missing file gives an empty buffer rather than an error.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include <tarn/codec_types.h>

#include "common/test_support.h"

namespace {

using tarncodecs::Buffer;

TEST(BufferTest, AllocationReservesTenPercent)
{
    // Capacity is n plus n / 10 rounded down: 19 gives 20, 1001 gives 1101, and 1920 * 1080 =
    // 2073600 gives 2280960.
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 0}, {1, 1}, {9, 9}, {10, 11}, {19, 20}, {100, 110},
                                                   {1001, 1101}, {1920 * 1080, 2280960}};
    for (const auto& [n, capacity] : cases) {
        const auto buffer = Buffer::allocate(n);
        EXPECT_EQ(buffer->size(), n);
        EXPECT_EQ(buffer->capacity(), capacity) << n;
        EXPECT_TRUE(buffer->owned());
        // Only a zero capacity leaves the data pointer null.
        EXPECT_EQ(buffer->data() == nullptr, capacity == 0) << n;
    }
    // A default Buffer is empty yet still counts as owned.
    const Buffer empty;
    EXPECT_EQ(empty.data(), nullptr);
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.capacity(), 0u);
    EXPECT_TRUE(empty.owned());
}

TEST(BufferTest, GrowingAWrappingBufferCopiesAndNeverWritesTheCallersBytes)
{
    std::vector<uint8_t> callers = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<uint8_t> original = callers;
    auto buffer = Buffer::wrap(callers.data(), 8);
    EXPECT_EQ(buffer->data(), callers.data());
    EXPECT_EQ(buffer->size(), 8u);
    EXPECT_EQ(buffer->capacity(), 8u);
    EXPECT_FALSE(buffer->owned());

    ASSERT_TRUE(buffer->resize(5));  // within the capacity: only the size changes
    EXPECT_EQ(buffer->data(), callers.data());
    EXPECT_EQ(buffer->capacity(), 8u);

    // Growing past the wrapped 8 bytes moves the buffer to owned memory of 72 + 7 = 79 bytes. Only
    // the 5 bytes of the current size are copied. Writing the new block leaves the caller's vector
    // untouched.
    ASSERT_TRUE(buffer->resize(8 + 64));
    EXPECT_NE(buffer->data(), callers.data());
    EXPECT_TRUE(buffer->owned());
    EXPECT_EQ(buffer->size(), 72u);
    EXPECT_EQ(buffer->capacity(), 79u);
    EXPECT_EQ(std::vector<uint8_t>(buffer->data(), buffer->data() + 5), std::vector<uint8_t>(original.begin(), original.begin() + 5));
    std::fill(buffer->data(), buffer->data() + buffer->size(), 0xEE);
    EXPECT_EQ(callers, original);
}

TEST(BufferTest, GrowingAnOwnedBufferKeepsItsBytes)
{
    auto buffer = Buffer::copyOf("abcdef", 6);
    // copyOf keeps the capacity at the copied size; growing to 200 then reserves 200 + 20 = 220.
    EXPECT_EQ(buffer->capacity(), 6u);
    EXPECT_TRUE(buffer->owned());
    ASSERT_TRUE(buffer->resize(200));
    EXPECT_EQ(buffer->capacity(), 220u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->data()), 6), "abcdef");
    EXPECT_EQ(Buffer::copyOf(nullptr, 0)->data(), nullptr);
    // A null source copies nothing, even when a length is given.
    EXPECT_EQ(Buffer::copyOf(nullptr, 5)->size(), 0u);
}

TEST(BufferTest, ReadsWholeFilesAndFailsCleanly)
{
    const std::string dir = tarn::test::scratchDir("buffer_test");
    const std::string path = dir + "/bytes.bin";
    std::vector<char> bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    const auto buffer = Buffer::fromFile(path);
    ASSERT_NE(buffer->data(), nullptr);
    EXPECT_EQ(buffer->size(), 1000u);
    // A file of 1000 bytes gets the same tenth of slack as allocate, giving a capacity of 1100.
    EXPECT_EQ(buffer->capacity(), 1100u);
    EXPECT_EQ(std::vector<char>(buffer->data(), buffer->data() + 1000), bytes);

    const auto missing = Buffer::fromFile(dir + "/missing.bin");
    EXPECT_EQ(missing->data(), nullptr);
    EXPECT_EQ(missing->size(), 0u);

    // An EncodedFrame built from a path loads the file into its data. A default one has kind NONE
    // and an empty buffer.
    const tarncodecs::EncodedFrame unit(path, tarncodecs::MJPEG);
    EXPECT_EQ(unit.kind, tarncodecs::MJPEG);
    EXPECT_EQ(unit.data->size(), 1000u);
    const tarncodecs::EncodedFrame none;
    EXPECT_EQ(none.kind, tarncodecs::NONE);
    EXPECT_EQ(none.data->size(), 0u);
}

}  // namespace
