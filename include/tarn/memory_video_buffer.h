#pragma once

/// Frame buffers: the aligned heap buffer behind a frame plane, and the per-plane alignment and line-width
/// wishes that callers pass when a frame allocates or clones its planes.

#include <cstdint>
#include <functional>
#include <memory>

#include <QAbstractVideoBuffer>

#include <tarn/export.h>

namespace tarn {

/// Minimum line widths and start alignments per plane, for frames that allocate (VideoFrameQt's
/// allocating constructor) or clone their planes. A plain value type.
struct TARN_CODECS_EXPORT BufferProperties {
    /// All four alignments `alignment`, all minimum line widths 0, skipAlpha true.
    BufferProperties(int alignment = 8);  // NOLINT: implicit by design, BufferProperties(32) reads well

    /// True when alignU and alignV are not 0 and either skipAlpha is set or alignA is not 0
    /// (alignY and the line minimums take no part).
    bool isValid() const;

    int32_t bytesPerLineY;   ///< minimum bytes per line of the Y plane
    int32_t bytesPerLineU;   ///< minimum bytes per line of the U plane
    int32_t bytesPerLineV;   ///< minimum bytes per line of the V plane
    int32_t bytesPerLineA;   ///< minimum bytes per line of the alpha plane
    uint32_t alignY;         ///< alignment in bytes of the start of the Y plane
    uint32_t alignU;  ///< alignment of the start of the U plane
    uint32_t alignV;  ///< alignment of the start of the V plane
    uint32_t alignA;  ///< alignment of the start of the alpha plane
    bool skipAlpha;          ///< a clone leaves out the alpha plane
};

/// Field-by-field equality (not part of the layout; used by tests and callers comparing wishes).
TARN_CODECS_EXPORT bool operator==(const BufferProperties& a, const BufferProperties& b);
TARN_CODECS_EXPORT bool operator!=(const BufferProperties& a, const BufferProperties& b);  ///< Not operator==.

/// The process-wide defaults (alignment 8, no line minimums, skipAlpha): what callers pass when they
/// have no wishes. Never changed by the library.
TARN_CODECS_EXPORT extern const BufferProperties defaultBufferProperties;

/// A QAbstractVideoBuffer over one block of heap memory whose first usable byte can be aligned to a power
/// of two. Created with `new` and handed to a QVideoFrame, which takes it over and destroys it with the
/// last QVideoFrame sharing it.
///
/// The block is owned (allocated here, or handed over with ownsMemory), borrowed (somebody else frees it
/// and must keep it alive as long as the buffer lives), or released through a caller's deleter.
/// No lock: used from one thread at a time, like the frame that holds it.
class TARN_CODECS_EXPORT MemoryVideoBuffer : public QAbstractVideoBuffer {
public:
    /// Allocates size bytes (plus the alignment slack, with `new unsigned char[]`) whose start is a multiple
    /// of adjustToPower2(align_bytes). The bytes are not initialised. When the allocation fails (or size is
    /// negative) the buffer is empty (every map fails) and a debug message is written.
    MemoryVideoBuffer(int size, int bytesPerLine, unsigned int align_bytes);
    /// Wraps existing memory starting at `data`. The base of the block is `allocatedData` when it is not
    /// null, else `data`; allocatedSize below 1 means "offset + size". With ownsMemory the destructor frees
    /// the base with `delete[]`, so such a block must come from `new unsigned char[n]` (the allocator of the
    /// allocating constructor); otherwise nothing is freed and the memory must outlive the buffer.
    MemoryVideoBuffer(unsigned char* data, int size, int bytesPerLine, unsigned char* allocatedData,
                      int allocatedSize, bool ownsMemory);
    /// Wraps existing memory that `deleter` releases: called once, with `data`, when the buffer is
    /// destroyed (an empty deleter frees nothing). The deleter may also hold whatever keeps the memory
    /// alive (a shared owner).
    MemoryVideoBuffer(unsigned char* data, int size, int bytesPerLine, std::function<void(unsigned char*)> deleter);
    ~MemoryVideoBuffer() override;

    MemoryVideoBuffer(const MemoryVideoBuffer&) = delete;
    MemoryVideoBuffer& operator=(const MemoryVideoBuffer&) = delete;

    MapMode mapMode() const override;  ///< The mode of the current mapping; NotMapped when unmapped.
    /// Returns the aligned start and reports the usable size and bytes per line (through the non-null
    /// pointers). Fails with null, changing nothing, when already mapped, when there is no memory, or
    /// when `mode` is NotMapped. Nested mapping is counted by QVideoFrame, not here.
    uchar* map(MapMode mode, int* numBytes, int* bytesPerLine) override;
    /// Back to NotMapped; nothing else.
    void unmap() override;

    /// The smallest power of two >= n; 1 for n <= 1. Defined for 0 <= n <= 2^30.
    static int adjustToPower2(int n);
    /// Bytes to add to p to reach the next multiple of adjustToPower2(alignment); 0 when p is one already.
    static int offsetPointerToPower2(unsigned char* p, int alignment);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace tarn
