#pragma once

// Recycles the large blocks behind owned Buffers (decoded planes above all). A decoder releases and
// allocates blocks of the same few sizes for every picture; handing a just-released block back saves
// the allocator's round trip to the kernel (fresh pages are faulted in and zeroed) and gives memory
// that is still in the caches.

#include <cstddef>
#include <cstdint>

namespace tarncodecs::_private {

class BlockCache {
public:
    /// Smaller blocks are left to malloc, which recycles them well by itself.
    static constexpr size_t kSmallestBlock = 256 * 1024;
    /// Bounds on what the cache holds while nobody uses it; the oldest blocks go first.
    static constexpr size_t kMaxBlocks = 16;
    static constexpr size_t kMaxBytes = 48u * 1024 * 1024;

    /// The process-wide cache. Never destroyed, so buffers released during static destruction are safe.
    static BlockCache& instance();

    /// A block of exactly `bytes` bytes (contents unspecified) from malloc or the cache; null when memory
    /// is short. Release it with release() and the same size.
    uint8_t* allocate(size_t bytes);
    /// Keeps the block for reuse or frees it. Null is ignored.
    void release(uint8_t* block, size_t bytes);

    /// Blocks and bytes held for reuse now.
    size_t cachedBlocks() const;
    size_t cachedBytes() const;
    /// Frees every held block.
    void clear();

private:
    BlockCache();
    struct State;
    State* m_state;  // never freed, like the cache itself
};

}  // namespace tarncodecs::_private
