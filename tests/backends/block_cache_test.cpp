// Recycling of large owned blocks: what comes back, what is kept, and that Buffers use it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include <tarn/codec_types.h>

#include "codecs/backends/block_cache.h"

namespace {

using tarncodecs::Buffer;
using tarncodecs::_private::BlockCache;

class BlockCacheTest : public ::testing::Test {
protected:
    void SetUp() override { cache().clear(); }
    void TearDown() override { cache().clear(); }
    static BlockCache& cache() { return BlockCache::instance(); }
};

TEST_F(BlockCacheTest, AReleasedLargeBlockComesBackForTheSameSizeOnly)
{
    constexpr size_t kBytes = BlockCache::kSmallestBlock + 4096;
    uint8_t* block = cache().allocate(kBytes);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, kBytes);
    cache().release(block, kBytes);
    EXPECT_EQ(cache().cachedBlocks(), 1u);
    EXPECT_EQ(cache().cachedBytes(), kBytes);

    uint8_t* otherSize = cache().allocate(kBytes + 1);
    EXPECT_NE(otherSize, block);
    EXPECT_EQ(cache().cachedBlocks(), 1u);

    uint8_t* again = cache().allocate(kBytes);
    EXPECT_EQ(again, block);
    EXPECT_EQ(cache().cachedBlocks(), 0u);
    EXPECT_EQ(cache().cachedBytes(), 0u);
    cache().release(again, kBytes);
    cache().release(otherSize, kBytes + 1);
}

TEST_F(BlockCacheTest, SmallAndOversizedBlocksGoStraightBackToMalloc)
{
    for (size_t bytes : {size_t{1}, BlockCache::kSmallestBlock - 1, BlockCache::kMaxBytes + 1}) {
        uint8_t* block = cache().allocate(bytes);
        ASSERT_NE(block, nullptr) << bytes;
        cache().release(block, bytes);
        EXPECT_EQ(cache().cachedBlocks(), 0u) << bytes;
    }
    cache().release(nullptr, BlockCache::kSmallestBlock);
    EXPECT_EQ(cache().cachedBlocks(), 0u);
}

TEST_F(BlockCacheTest, HoldsAtMostItsBoundsAndDropsTheOldestFirst)
{
    // By count: one more block than allowed pushes the first one out.
    std::vector<uint8_t*> blocks;
    for (size_t i = 0; i <= BlockCache::kMaxBlocks; ++i)
        blocks.push_back(cache().allocate(BlockCache::kSmallestBlock));
    for (uint8_t* block : blocks)
        cache().release(block, BlockCache::kSmallestBlock);
    EXPECT_EQ(cache().cachedBlocks(), BlockCache::kMaxBlocks);
    std::set<uint8_t*> returned;
    for (size_t i = 0; i < BlockCache::kMaxBlocks; ++i)
        returned.insert(cache().allocate(BlockCache::kSmallestBlock));
    EXPECT_EQ(returned.count(blocks.front()), 0u);  // the oldest was freed
    EXPECT_EQ(returned.count(blocks.back()), 1u);
    for (uint8_t* block : returned)
        cache().release(block, BlockCache::kSmallestBlock);
    cache().clear();

    // By bytes: three blocks of 40 % of the limit never all stay.
    constexpr size_t kLarge = BlockCache::kMaxBytes / 10 * 4;
    for (int i = 0; i < 3; ++i)
        cache().release(cache().allocate(kLarge + static_cast<size_t>(i)), kLarge + static_cast<size_t>(i));
    EXPECT_EQ(cache().cachedBlocks(), 2u);
    EXPECT_LE(cache().cachedBytes(), BlockCache::kMaxBytes);
}

TEST_F(BlockCacheTest, BuffersOfDecodedPlaneSizeReuseTheirBlocksWithAZeroedTail)
{
    constexpr uint32_t kLuma1080p = 1920 * 1080;
    auto first = Buffer::allocate(kLuma1080p);
    ASSERT_NE(first->data(), nullptr);
    uint8_t* const memory = first->data();
    // Fill the whole block, hidden tail included, so a reuse that forgot to clear the tail shows.
    std::memset(memory, 0xFF, first->capacity() + Buffer::kTailPadding);
    first.reset();

    const auto second = Buffer::allocate(kLuma1080p);
    ASSERT_EQ(second->data(), memory);
    const uint8_t* tail = second->data() + second->capacity();
    EXPECT_TRUE(std::all_of(tail, tail + Buffer::kTailPadding, [](uint8_t b) { return b == 0; }));

    // Growing past the capacity releases the old block into the cache and keeps the contents.
    auto growing = Buffer::allocate(kLuma1080p / 2);
    std::memset(growing->data(), 0x11, growing->size());
    uint8_t* const old = growing->data();
    ASSERT_TRUE(growing->resize(kLuma1080p * 2));
    EXPECT_EQ(growing->data()[kLuma1080p / 2 - 1], 0x11);
    EXPECT_EQ(Buffer::allocate(kLuma1080p / 2)->data(), old);
}

TEST_F(BlockCacheTest, ConcurrentAllocateAndReleaseKeepBlocksDistinct)
{
    // Two threads that each hold several blocks at once: a block handed to both would be written by both.
    auto worker = [](uint8_t seed, bool* ok) {
        for (int round = 0; round < 200; ++round) {
            std::vector<uint8_t*> mine;
            for (int i = 0; i < 4; ++i) {
                const size_t bytes = BlockCache::kSmallestBlock + static_cast<size_t>(i) * 4096;
                uint8_t* block = BlockCache::instance().allocate(bytes);
                std::memset(block, seed, 64);
                mine.push_back(block);
            }
            for (size_t i = 0; i < mine.size(); ++i) {
                *ok = *ok && mine[i][0] == seed && mine[i][63] == seed;
                BlockCache::instance().release(mine[i], BlockCache::kSmallestBlock + i * 4096);
            }
        }
    };
    bool ok1 = true;
    bool ok2 = true;
    std::thread a(worker, uint8_t{0xA1}, &ok1);
    std::thread b(worker, uint8_t{0xB2}, &ok2);
    a.join();
    b.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
    EXPECT_LE(cache().cachedBlocks(), BlockCache::kMaxBlocks);
}

}  // namespace
