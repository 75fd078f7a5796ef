/*
 * A QAbstractVideoBuffer over one block of memory. It either allocates the block itself, with
 * spare room so the start can move to an aligned address, or wraps caller memory that it frees
 * with delete[] or a given deleter. Private keeps the block base, the offset of the mapped start
 * and the byte counts. map returns base plus offset until unmap clears the mode.
 */
#include <tarn/memory_video_buffer.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>

#include <QDebug>

#include "codecs/planes/plane_geometry.h"

namespace tarn {

struct MemoryVideoBuffer::Private {
    int32_t bytesPerLine = 0;
    MapMode mapMode = NotMapped;
    unsigned char* data = nullptr;  // base of the block, not the aligned start
    uint32_t allocatedBytes = 0;
    int32_t size = 0;
    int32_t offset = 0;
    bool ownsMemory = false;
    std::function<void(unsigned char*)> deleter;
};

int MemoryVideoBuffer::adjustToPower2(int n)
{
    // The cap at 2^30 keeps the result within int.
    constexpr int64_t kLargest = int64_t{1} << 30;
    return static_cast<int>(std::min(planes::powerOfTwoAtLeast(n), kLargest));
}

// Gives the bytes to skip from p to the next multiple of a. For a = 32 and an address whose low
// bits are 8, the remainder is 8 and the offset is 24; an aligned address gives 0.
int MemoryVideoBuffer::offsetPointerToPower2(unsigned char* p, int alignment)
{
    const uintptr_t a = static_cast<uintptr_t>(adjustToPower2(alignment));
    const uintptr_t remainder = reinterpret_cast<uintptr_t>(p) & (a - 1);
    return remainder == 0 ? 0 : static_cast<int>(a - remainder);
}

MemoryVideoBuffer::MemoryVideoBuffer(int size, int bytesPerLine, unsigned int align_bytes)
    : QAbstractVideoBuffer(NoHandle), d(std::make_unique<Private>())
{
    const int alignment = adjustToPower2(align_bytes > (1u << 30) ? (1 << 30) : static_cast<int>(align_bytes));
    // A nonzero align_bytes adds alignment bytes, room for the start offset computed after the
    // allocation; align_bytes 0 adds nothing.
    const int64_t reserved = static_cast<int64_t>(size) + (align_bytes == 0 ? 0 : alignment);
    try {
        // A negative or oversized request is treated as the allocation failure it would become.
        if (size < 0 || reserved > INT32_MAX)
            throw std::bad_alloc();
        d->data = new unsigned char[static_cast<size_t>(reserved)];
    } catch (const std::bad_alloc&) {
        qDebug().nospace() << "MemoryVideoBuffer::MemoryVideoBuffer(int size, int bytesPerLine, unsigned int "
                              "align_bytes) bad alloc of "
                           << reserved;
        return;  // every field keeps its cleared value: an empty, unmappable buffer
    }
    d->allocatedBytes = static_cast<uint32_t>(reserved);
    d->size = size;
    d->bytesPerLine = bytesPerLine;
    d->offset = offsetPointerToPower2(d->data, alignment);
    d->ownsMemory = true;
}

MemoryVideoBuffer::MemoryVideoBuffer(unsigned char* data, int size, int bytesPerLine, unsigned char* allocatedData,
                                     int allocatedSize, bool ownsMemory)
    : QAbstractVideoBuffer(NoHandle), d(std::make_unique<Private>())
{
    // The base is allocatedData when given, else data itself, which makes the offset 0. Without a
    // positive allocated size, the block is taken to end at offset plus size.
    d->data = allocatedData ? allocatedData : data;
    d->offset = static_cast<int32_t>(data - d->data);
    d->allocatedBytes = allocatedSize >= 1 ? static_cast<uint32_t>(allocatedSize)
                                           : static_cast<uint32_t>(d->offset) + static_cast<uint32_t>(size);
    d->size = size;
    d->bytesPerLine = bytesPerLine;
    d->ownsMemory = ownsMemory;
}

MemoryVideoBuffer::MemoryVideoBuffer(unsigned char* data, int size, int bytesPerLine,
                                     std::function<void(unsigned char*)> deleter)
    : QAbstractVideoBuffer(NoHandle), d(std::make_unique<Private>())
{
    d->data = data;
    d->size = size;
    d->bytesPerLine = bytesPerLine;
    // ownsMemory stays false here, so the destructor passes the base to the deleter instead of
    // calling delete[].
    d->deleter = std::move(deleter);
}

MemoryVideoBuffer::~MemoryVideoBuffer()
{
    // Memory that is neither owned nor given a deleter is left to its owner.
    if (d->ownsMemory)
        delete[] d->data;
    else if (d->deleter)
        d->deleter(d->data);
}

QAbstractVideoBuffer::MapMode MemoryVideoBuffer::mapMode() const
{
    return d->mapMode;
}

uchar* MemoryVideoBuffer::map(MapMode mode, int* numBytes, int* bytesPerLine)
{
    // A second map while mapped, a buffer whose allocation failed and a NotMapped request each
    // return null and leave the outputs untouched.
    if (d->mapMode != NotMapped || !d->data || mode == NotMapped)
        return nullptr;
    d->mapMode = mode;
    if (numBytes)
        *numBytes = d->size;
    if (bytesPerLine)
        *bytesPerLine = d->bytesPerLine;
    return d->data + d->offset;
}

void MemoryVideoBuffer::unmap()
{
    d->mapMode = NotMapped;
}

}  // namespace tarn
