/*
 * A process-wide cache of released byte blocks, matched by exact size. release keeps blocks from
 * kSmallestBlock up to kMaxBytes bytes, evicting the oldest until both the block count and the
 * held bytes fit within kMaxBlocks and kMaxBytes. allocate hands back the newest held block of
 * exactly the requested size, or else falls back to malloc. One mutex guards the list, and evicted
 * blocks are freed after it is unlocked.
 */
#include "codecs/backends/block_cache.h"

#include <array>
#include <cstdlib>
#include <mutex>
#include <vector>

// Held blocks are poisoned under AddressSanitizer, so a read or write through a released buffer is still
// reported although the memory has not gone back to malloc.
#if defined(__SANITIZE_ADDRESS__)
#define TARN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARN_ASAN 1
#endif
#endif
#if defined(TARN_ASAN)
#include <sanitizer/asan_interface.h>
#define TARN_POISON(block, bytes) ASAN_POISON_MEMORY_REGION(block, bytes)
#define TARN_UNPOISON(block, bytes) ASAN_UNPOISON_MEMORY_REGION(block, bytes)
#else
#define TARN_POISON(block, bytes) ((void)(block), (void)(bytes))
#define TARN_UNPOISON(block, bytes) ((void)(block), (void)(bytes))
#endif

namespace tarncodecs::_private {

struct BlockCache::State {
    struct Held {
        uint8_t* block;
        size_t bytes;
    };
    mutable std::mutex mutex;
    std::vector<Held> held;  // oldest first
    size_t heldBytes = 0;
};

BlockCache::BlockCache() : m_state(new State)
{
    // After eviction, the list never holds more than kMaxBlocks entries, so push_back under the
    // lock never reallocates.
    m_state->held.reserve(kMaxBlocks);
}

BlockCache& BlockCache::instance()
{
    // The cache is never deleted, so it stays usable while other statics are destroyed.
    static BlockCache* cache = new BlockCache;
    return *cache;
}

uint8_t* BlockCache::allocate(size_t bytes)
{
    // Smaller requests go straight to malloc because release never keeps blocks that small.
    if (bytes >= kSmallestBlock) {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        auto& held = m_state->held;
        // Newest first: the most recently released block is the likeliest to be in the caches.
        for (size_t i = held.size(); i-- > 0;) {
            if (held[i].bytes != bytes)
                continue;
            uint8_t* block = held[i].block;
            held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
            m_state->heldBytes -= bytes;
            TARN_UNPOISON(block, bytes);
            return block;
        }
    }
    // This path is also taken when no held block has exactly this size.
    return static_cast<uint8_t*>(std::malloc(bytes));
}

void BlockCache::release(uint8_t* block, size_t bytes)
{
    if (!block)
        return;
    // A block outside the kept range is freed at once and does not touch the list.
    if (bytes < kSmallestBlock || bytes > kMaxBytes) {
        std::free(block);
        return;
    }
    // At most every held entry is evicted, and there are never more than kMaxBlocks, so a fixed
    // array is enough and nothing is allocated under the lock.
    std::array<State::Held, kMaxBlocks> evicted{};
    size_t evictedCount = 0;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        auto& held = m_state->held;
        size_t drop = 0;
        size_t heldBytes = m_state->heldBytes;
        // Say the list is full at kMaxBlocks entries. The count condition drops the oldest entry,
        // and the byte condition keeps dropping until the new block fits. The new block alone is
        // at most kMaxBytes, so emptying the list is always enough.
        while (drop < held.size() && (held.size() - drop >= kMaxBlocks || heldBytes + bytes > kMaxBytes)) {
            heldBytes -= held[drop].bytes;
            ++drop;
        }
        for (size_t i = 0; i < drop; ++i)
            evicted[evictedCount++] = held[i];
        held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(drop));
        TARN_POISON(block, bytes);
        held.push_back({block, bytes});
        m_state->heldBytes = heldBytes + bytes;
    }
    // Freed outside the lock; unpoisoned first so that malloc may use the memory as it likes.
    for (size_t i = 0; i < evictedCount; ++i) {
        TARN_UNPOISON(evicted[i].block, evicted[i].bytes);
        std::free(evicted[i].block);
    }
}

size_t BlockCache::cachedBlocks() const
{
    // This reads the count under the lock. Another thread may change it as soon as the call
    // returns.
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->held.size();
}

size_t BlockCache::cachedBytes() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->heldBytes;
}

void BlockCache::clear()
{
    std::vector<State::Held> held;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        // Swapping under the lock keeps the critical section short. The blocks are freed
        // afterwards, and reserve restores the capacity that the swap moved away.
        held.swap(m_state->held);
        m_state->held.reserve(kMaxBlocks);
        m_state->heldBytes = 0;
    }
    for (const auto& entry : held) {
        TARN_UNPOISON(entry.block, entry.bytes);
        std::free(entry.block);
    }
}

}  // namespace tarncodecs::_private
