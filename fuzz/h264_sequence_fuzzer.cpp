// Fuzzes the reader of H.264 sequence parameter sets that decides whether a stream may reorder its
// pictures: any payload, answer or refusal, never a read outside it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/backends/h264_sequence_info.h"

namespace {
volatile bool gSink;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly `size` bytes, so that any read past the end shows.
    const std::vector<uint8_t> payload(data, data + size);
    bool mayReorder = false;
    if (tarncodecs::_private::h264SequenceMayReorder(payload.data(), payload.size(), mayReorder))
        gSink = mayReorder;
    return 0;
}
