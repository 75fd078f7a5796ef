// The six exported calls. Each checks its arguments, does its work in C++ with owned objects, and turns
// every failure (exceptions included) into a status: nothing crosses the C boundary.

#include <algorithm>
#include <new>

#include "ajpeg2000.h"
#include "context.h"
#include "decode_cost.h"
#include "image_header.h"
#include "openjpeg_decode.h"
#include "planar422.h"

namespace {

// Upper bound on the decoder thread count; larger requests are clamped to it rather than refused.
constexpr int kMaxThreads = 64;

template <typename Function>
int guarded(Function&& function)
{
    // Runs the lambda and returns its own status. An allocation failure anywhere inside becomes
    // AJ2K_ERR_MEMORY, and any other exception becomes AJ2K_ERR_DECODE.
    try {
        return function();
    } catch (const std::bad_alloc&) {
        return AJ2K_ERR_MEMORY;
    } catch (...) {
        return AJ2K_ERR_DECODE;
    }
}

// Every output pointer is optional: a null one is skipped, so callers ask only for the values they
// want.
void store(uint32_t* output, uint32_t value)
{
    if (output)
        *output = value;
}

// Rounds an odd value up to the next even one, so 4:2:2 can halve the width: 5 becomes 6 and 6
// stays 6.
uint32_t evenUp(uint32_t value)
{
    return value + (value & 1u);
}

/// Releases the working memory at the end of a call unless the handle keeps it.
struct WorkspaceRelease {
    aj2k_context& context;
    // Runs on every way out of the guarded lambda, including exceptions, so the memory is dropped
    // even when a decode fails.
    ~WorkspaceRelease()
    {
        if (!context.reuseMemory)
            context.workspace.release();
    }
};

}  // namespace

extern "C" {

int aj2k_initjp2(aj2k_context** handle, int api_version)
{
    // The handle is cleared before the version check, so the caller never sees a stale pointer on
    // failure.
    if (!handle)
        return AJ2K_ERR_ARGUMENT;
    *handle = nullptr;
    if (api_version != AJ2K_API_VERSION)
        return AJ2K_ERR_ARGUMENT;
    *handle = new (std::nothrow) aj2k_context;
    return *handle ? AJ2K_OK : AJ2K_ERR_MEMORY;
}

// Deleting a null handle does nothing, so deinit always succeeds.
int aj2k_deinitjp2(aj2k_context* handle)
{
    delete handle;
    return AJ2K_OK;
}

int aj2k_setmaxthreads(aj2k_context* handle, int max_threads)
{
    if (!handle || max_threads < 1)
        return AJ2K_ERR_ARGUMENT;
    // For example, 100 becomes 64, while 0 or a negative value is refused above.
    handle->maxThreads = std::min(max_threads, kMaxThreads);
    return AJ2K_OK;
}

int aj2k_reuseimgmemory(aj2k_context* handle, int enable)
{
    if (!handle)
        return AJ2K_ERR_ARGUMENT;
    handle->reuseMemory = enable != 0;
    // Turning reuse off frees the kept memory at once instead of waiting for the next decode.
    if (!handle->reuseMemory)
        handle->workspace.release();
    return AJ2K_OK;
}

int aj2k_jp2memgetdims(aj2k_context* handle, const uint8_t* data, uint32_t size, int flags, uint32_t* width,
                       uint32_t* height, uint32_t* components)
{
    if (!handle)
        return AJ2K_ERR_ARGUMENT;
    return guarded([&] {
        ajpeg2000::ImageHeader header;
        const int status = ajpeg2000::readImageHeader(data, size, flags, header);
        if (status != AJ2K_OK)
            return status;
        // What no reduction lowers already exceeds the budget: the caller need not size any planes.
        const auto cost = ajpeg2000::estimateDecodeCost(header, 0, handle->maxThreads, size);
        if (cost.beforePicture() > AJ2K_MAX_DECODE_BYTES)
            return AJ2K_ERR_LIMIT;
        store(width, header.width());
        store(height, header.height());
        store(components, header.components());
        return AJ2K_OK;
    });
}

int aj2k_jp2memtoraw_splanes(aj2k_context* handle, const uint8_t* data, uint32_t size, int flags,
                             uint8_t** y_plane, uint32_t* y_width, uint32_t* y_height, uint8_t** u_plane,
                             uint32_t* u_width, uint32_t* u_height, uint8_t** v_plane, uint32_t* v_width,
                             uint32_t* v_height, uint32_t* out_width, uint32_t* out_height, uint32_t* precision,
                             uint32_t* components, uint32_t reduction, uint32_t bits_per_sample)
{
    // The caller owns the three plane buffers and must pass them already allocated; the pointers
    // are not replaced.
    if (!handle || !y_plane || !u_plane || !v_plane || !*y_plane || !*u_plane || !*v_plane)
        return AJ2K_ERR_ARGUMENT;
    if (bits_per_sample != 8)
        return AJ2K_ERR_UNSUPPORTED;
    return guarded([&] {
        WorkspaceRelease release{*handle};
        ajpeg2000::ImageHeader header;
        int status = ajpeg2000::readImageHeader(data, size, flags, header);
        if (status != AJ2K_OK)
            return status;
        // The output size follows from the header alone, exactly as the caller computed it.
        if (reduction >= 32 || (header.width() >> reduction) == 0 || (header.height() >> reduction) == 0)
            return AJ2K_ERR_REDUCTION;
        // Refused before OpenJPEG allocates anything.
        if (ajpeg2000::estimateDecodeCost(header, reduction, handle->maxThreads, size).total() > AJ2K_MAX_DECODE_BYTES)
            return AJ2K_ERR_LIMIT;
        // For example, width 1003 with reduction 1 gives 501, which is padded to 502; the planes
        // use this even size.
        ajpeg2000::Planar422Target target{*y_plane, *u_plane, *v_plane, evenUp(header.width() >> reduction),
                                          evenUp(header.height() >> reduction)};

        ajpeg2000::DecodeRequest request{data, size, header.kind, reduction, handle->maxThreads,
                                         header.plan.decodedComponents};
        ajpeg2000::ImagePtr image;
        status = ajpeg2000::decodeWithOpenJpeg(request, image);
        if (status != AJ2K_OK)
            return status;
        // OpenJPEG's image must cover exactly the area the header promised, or the planes would be
        // filled from a different geometry.
        if (image->x1 - image->x0 != header.width() || image->y1 - image->y0 != header.height())
            return AJ2K_ERR_HEADER;
        status = ajpeg2000::convertToPlanar422(*image, header, handle->workspace, target);
        if (status != AJ2K_OK)
            return status;

        store(y_width, target.width);
        store(y_height, target.height);
        // 4:2:2 halves only the width of the chroma planes: a 502×300 target has 251×300 U and V
        // planes.
        store(u_width, target.width / 2);
        store(u_height, target.height);
        store(v_width, target.width / 2);
        store(v_height, target.height);
        store(out_width, target.width);
        store(out_height, target.height);
        store(precision, header.firstPrecision());
        store(components, header.components());
        return AJ2K_OK;
    });
}

}  // extern "C"
