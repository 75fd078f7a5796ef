/*
 * Serves an OpenJPEG input stream from bytes in memory: its read, skip and seek callbacks all move
 * the offset of one MemorySource, which the stream holds as user data without owning it. The
 * stream's buffer is sized from the input and clamped between the two chunk bounds.
 */
#include "memory_stream.h"

#include <algorithm>
#include <cstring>

namespace ajpeg2000 {
namespace {

// OpenJPEG reads through a buffer of its own; small inputs need no more than their size.
constexpr uint64_t kMinChunk = 4096;
constexpr uint64_t kMaxChunk = 1u << 20;

OPJ_SIZE_T readBytes(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* source = static_cast<MemorySource*>(user);
    // Reading at or past the end returns -1 to signal the end of data; a short read returns what
    // is left.
    if (source->offset >= source->size)
        return static_cast<OPJ_SIZE_T>(-1);
    const uint64_t n = std::min<uint64_t>(count, source->size - source->offset);
    std::memcpy(buffer, source->data + source->offset, static_cast<size_t>(n));
    source->offset += n;
    return static_cast<OPJ_SIZE_T>(n);
}

// Moves exactly `count` bytes or not at all (-1), so OpenJPEG never loops on a short skip.
OPJ_OFF_T skipBytes(OPJ_OFF_T count, void* user)
{
    auto* source = static_cast<MemorySource*>(user);
    if (count < 0) {
        // Backward skips may go back at most to offset 0. Example: at offset 10, a skip of -20
        // fails and leaves the offset at 10.
        if (static_cast<uint64_t>(-count) > source->offset)
            return -1;
    } else if (static_cast<uint64_t>(count) > source->size - source->offset) {
        return -1;
    }
    source->offset = static_cast<uint64_t>(static_cast<int64_t>(source->offset) + count);
    return count;
}

OPJ_BOOL seekTo(OPJ_OFF_T position, void* user)
{
    auto* source = static_cast<MemorySource*>(user);
    // Seeking to exactly the size is allowed; the next read then reports the end.
    if (position < 0 || static_cast<uint64_t>(position) > source->size)
        return OPJ_FALSE;
    source->offset = static_cast<uint64_t>(position);
    return OPJ_TRUE;
}

}  // namespace

StreamPtr openMemoryStream(MemorySource& source)
{
    // Example: a 1000-byte input gets a 4096-byte buffer, a 5 MB input 1 MiB.
    const uint64_t chunk = std::clamp(source.size, kMinChunk, kMaxChunk);
    StreamPtr stream(opj_stream_create(static_cast<OPJ_SIZE_T>(chunk), OPJ_TRUE));
    if (!stream)
        return stream;
    // No free function: the source belongs to the caller.
    opj_stream_set_user_data(stream.get(), &source, nullptr);
    opj_stream_set_user_data_length(stream.get(), source.size);
    opj_stream_set_read_function(stream.get(), readBytes);
    opj_stream_set_skip_function(stream.get(), skipBytes);
    opj_stream_set_seek_function(stream.get(), seekTo);
    return stream;
}

}  // namespace ajpeg2000
