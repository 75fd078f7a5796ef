/*
 * Implements Buffer, EncodedFrame and Plane. An owned Buffer takes its block from BlockCache, with
 * kTailPadding zeroed bytes past the capacity. A wrapped Buffer points at caller memory that it
 * does not free. Growth reserves a tenth beyond the request (reservedCapacity). release() returns
 * an owned block and resets the buffer to empty and owned. The destructor calls release(). The
 * EncodedFrame and Plane constructors use an empty Buffer in place of a null one, so each of them
 * leaves data non-null.
 */
#include <tarn/codec_types.h>

#include "codecs/backends/block_cache.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>

namespace tarncodecs {
namespace {

// Owned blocks come from the block cache, which recycles the large ones (decoded planes).
uint8_t* allocateWithTail(uint32_t capacity)
{
    // The cache is asked for capacity plus kTailPadding. Only the padding past the capacity is
    // zeroed, so a read that runs up to kTailPadding bytes past the data lands on zeros. The bytes
    // below the capacity stay as the cache hands them over.
    uint8_t* block = _private::BlockCache::instance().allocate(static_cast<size_t>(capacity) + Buffer::kTailPadding);
    if (block)
        std::memset(block + capacity, 0, Buffer::kTailPadding);
    return block;
}

// Must get the same capacity the block was allocated with, because the cache is given capacity
// plus kTailPadding as the block's size.
void freeBlock(uint8_t* block, uint32_t capacity)
{
    _private::BlockCache::instance().release(block, static_cast<size_t>(capacity) + Buffer::kTailPadding);
}

}  // namespace

uint32_t Buffer::reservedCapacity(uint32_t n)
{
    // Adds a truncated tenth of n: n = 1000 gives 1100, and n = 5 gives 5. The result 0 means
    // failure, either because n is 0 or because the total plus kTailPadding would not fit in
    // uint32_t.
    const double total = static_cast<double>(n) + static_cast<double>(static_cast<uint64_t>(n * 0.1));
    if (total > static_cast<double>(std::numeric_limits<uint32_t>::max() - kTailPadding))
        return 0;
    return static_cast<uint32_t>(total);
}

Buffer::Buffer() = default;

Buffer::Buffer(uint32_t n)
{
    const uint32_t capacity = reservedCapacity(n);
    // On zero capacity or a failed allocation the buffer keeps no block and size 0, so failure
    // shows only as an empty buffer.
    if (capacity > 0 && allocateBlock(capacity))
        m_size = n;
}

Buffer::~Buffer()
{
    release();
}

void Buffer::release()
{
    if (m_owned)
        freeBlock(m_data, m_capacity);
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
    // An empty buffer counts as owned. Releasing it again passes a null block, which the cache
    // ignores.
    m_owned = true;
}

bool Buffer::allocateBlock(uint32_t capacity)
{
    uint8_t* block = allocateWithTail(capacity);
    if (!block)
        return false;
    m_data = block;
    m_capacity = capacity;
    m_owned = true;
    return true;
}

std::unique_ptr<Buffer> Buffer::wrap(uint8_t* data, uint32_t n)
{
    auto buffer = std::make_unique<Buffer>();
    buffer->m_data = data;
    buffer->m_size = n;
    // The capacity equals n, so any resize() beyond n allocates an owned copy instead of writing
    // past the caller's memory.
    buffer->m_capacity = n;
    buffer->m_owned = false;
    return buffer;
}

std::unique_ptr<Buffer> Buffer::allocate(uint32_t n)
{
    return std::make_unique<Buffer>(n);
}

std::unique_ptr<Buffer> Buffer::copyOf(const void* data, uint32_t n)
{
    auto buffer = std::make_unique<Buffer>();
    // Allocates exactly n bytes with no reserve. Null data or n = 0 leaves the buffer empty.
    if (n > 0 && data && buffer->allocateBlock(n)) {
        std::memcpy(buffer->m_data, data, n);
        buffer->m_size = n;
    }
    return buffer;
}

std::unique_ptr<Buffer> Buffer::fromFile(const std::string& path)
{
    auto buffer = std::make_unique<Buffer>();
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return buffer;
    const std::streamoff length = in.tellg();
    // A failed tellg, or a file larger than uint32_t max, gives an empty buffer.
    if (length < 0 || static_cast<uint64_t>(length) > std::numeric_limits<uint32_t>::max())
        return buffer;
    const auto n = static_cast<uint32_t>(length);
    const uint32_t capacity = reservedCapacity(n);
    if (n == 0 || capacity == 0 || !buffer->allocateBlock(capacity))
        return buffer;
    buffer->m_size = n;
    in.seekg(0);
    // A short read frees the block again and leaves the buffer empty.
    if (!in.read(reinterpret_cast<char*>(buffer->m_data), length))
        buffer->release();
    return buffer;
}

bool Buffer::resize(uint32_t n)
{
    // Shrinking, or growing within the reserve, only moves the size. Bytes between the old size
    // and the new size are not cleared.
    if (n <= m_capacity) {
        m_size = n;
        return true;
    }
    const uint32_t capacity = reservedCapacity(n);
    if (capacity == 0)
        return false;
    uint8_t* block = allocateWithTail(capacity);
    if (!block)
        return false;
    // Only the old size is copied. The rest of the new block is unspecified except for the zeroed
    // tail padding.
    if (m_size > 0 && m_data)
        std::memcpy(block, m_data, m_size);
    // A wrapped block stays with its owner. From here on the buffer owns the new block.
    if (m_owned)
        freeBlock(m_data, m_capacity);
    m_data = block;
    m_capacity = capacity;
    m_owned = true;
    m_size = n;
    return true;
}

EncodedFrame::EncodedFrame() : data(std::make_unique<Buffer>()), kind(NONE) {}

EncodedFrame::EncodedFrame(std::unique_ptr<Buffer> buffer, CodecKind codecKind)
    : data(buffer ? std::move(buffer) : std::make_unique<Buffer>()), kind(codecKind)
{
}

EncodedFrame::EncodedFrame(const std::string& path, CodecKind codecKind)
    : data(Buffer::fromFile(path)), kind(codecKind)
{
}

Plane::Plane() : data(std::make_unique<Buffer>()), stride(0) {}

Plane::Plane(std::unique_ptr<Buffer> buffer, uint32_t rowBytes)
    : data(buffer ? std::move(buffer) : std::make_unique<Buffer>()), stride(rowBytes)
{
}

}  // namespace tarncodecs
