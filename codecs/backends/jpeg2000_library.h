#pragma once

#include <cstdint>

struct aj2k_context;

namespace tarncodecs::_private {

/// The six calls of the JPEG 2000 library (libajpeg2000) that Jpeg2000Decoder makes. The back end goes
/// through this table so that tests can stand in for the library (failing opens, counting closes).
struct Jpeg2000Library {
    int (*initjp2)(aj2k_context** handle, int apiVersion);
    int (*reuseimgmemory)(aj2k_context* handle, int enable);
    int (*setmaxthreads)(aj2k_context* handle, int maxThreads);
    int (*jp2memgetdims)(aj2k_context* handle, const uint8_t* data, uint32_t size, int flags, uint32_t* width,
                         uint32_t* height, uint32_t* components);
    int (*jp2memtoraw_splanes)(aj2k_context* handle, const uint8_t* data, uint32_t size, int flags,
                               uint8_t** yPlane, uint32_t* yWidth, uint32_t* yHeight, uint8_t** uPlane,
                               uint32_t* uWidth, uint32_t* uHeight, uint8_t** vPlane, uint32_t* vWidth,
                               uint32_t* vHeight, uint32_t* outWidth, uint32_t* outHeight, uint32_t* precision,
                               uint32_t* components, uint32_t reduction, uint32_t bitsPerSample);
    int (*deinitjp2)(aj2k_context* handle);

    /// The real library.
    static const Jpeg2000Library& system();
};

}  // namespace tarncodecs::_private
