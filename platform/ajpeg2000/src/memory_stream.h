#pragma once

#include <cstddef>
#include <cstdint>

#include "openjpeg_ptr.h"

namespace ajpeg2000 {

/// Bytes an OpenJPEG input stream reads from; must outlive the stream.
struct MemorySource {
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    uint64_t offset = 0;
};

/// An OpenJPEG input stream over `source` (nothing copied up front). Null when OpenJPEG cannot allocate it.
StreamPtr openMemoryStream(MemorySource& source);

}  // namespace ajpeg2000
