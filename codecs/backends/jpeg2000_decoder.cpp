/*
 * Decodes JPEG 2000 images through the Jpeg2000Library call table. init opens one handle under the
 * shared mutex. decode asks the library for the image size, allocates a YUV 4:2:2 frame of the
 * reduced, even-rounded size, and has the library write the three planes straight into it. The
 * destructor closes the handle, and every failure gives an empty frame list.
 */
#include "codecs/backends/jpeg2000_decoder.h"

#if defined(TARN_HAVE_AJPEG2000)

#include <ajpeg2000.h>

namespace tarncodecs::_private {
namespace {

// Arguments of the library calls: automatic input detection, 8-bit output samples.
constexpr int kDetectInput = 0;
constexpr uint32_t kBitsPerSample = 8;

uint32_t evenUp(uint32_t value)
{
    // Odd values grow by one: 961 → 962, while 960 stays 960.
    return value + (value & 1u);
}

}  // namespace

std::mutex& jpeg2000HandleMutex()
{
    // A function-local static: created on first call and shared by every decoder.
    static std::mutex mutex;
    return mutex;
}

Jpeg2000Decoder::Jpeg2000Decoder(CodecKind kind, uint32_t reduction)
    : Jpeg2000Decoder(kind, reduction, Jpeg2000Library::system())
{
}

Jpeg2000Decoder::Jpeg2000Decoder(CodecKind kind, uint32_t reduction, const Jpeg2000Library& library)
    : AbstractDecoder(kind), m_library(&library), m_reduction(reduction)
{
}

Jpeg2000Decoder::~Jpeg2000Decoder()
{
    if (!m_initialized)
        return;
    std::lock_guard<std::mutex> lock(jpeg2000HandleMutex());
    // The handle is closed under the same mutex that guarded its opening.
    m_library->deinitjp2(m_handle);
}

std::vector<DecodedPixelFormat> Jpeg2000Decoder::supportedOutputFormats() const
{
    return {PixelYUV422P};
}

bool Jpeg2000Decoder::init()
{
    if (m_initialized)
        return true;  // one handle per decoder: a second open would lose the first
    std::lock_guard<std::mutex> lock(jpeg2000HandleMutex());
    aj2k_context* handle = nullptr;
    if (m_library->initjp2(&handle, AJ2K_API_VERSION) != AJ2K_OK)
        return false;
    if (m_library->reuseimgmemory(handle, 1) != AJ2K_OK) {
        m_library->deinitjp2(handle);  // opened but unusable: close it rather than leak it
        return false;
    }
    m_library->setmaxthreads(handle, kMaxThreads);  // a refusal only means fewer threads
    m_handle = handle;
    m_initialized = true;
    return true;
}

DecodedFrames Jpeg2000Decoder::decode(std::unique_ptr<EncodedFrame> unit)
{
    DecodedFrames frames;
    if (!m_initialized || !unit || !unit->data || !unit->data->data() || unit->data->size() == 0)
        return frames;
    const uint8_t* data = unit->data->data();
    const uint32_t size = unit->data->size();

    uint32_t width = 0;
    uint32_t height = 0;
    if (m_library->jp2memgetdims(m_handle, data, size, kDetectInput, &width, &height, &m_components) != AJ2K_OK)
        return frames;
    // Shifting a 32-bit value by 32 or more is undefined in C++, so such reductions are refused.
    if (m_reduction >= 32)
        return frames;
    const uint32_t outWidth = evenUp(width >> m_reduction);
    const uint32_t outHeight = evenUp(height >> m_reduction);
    // A 1-pixel side reduced once becomes 0, and evenUp(0) stays 0, so no frame is made.
    if (outWidth == 0 || outHeight == 0)
        return frames;

    auto frame = std::make_unique<DecodedFrame>(outWidth, outHeight, PixelYUV422P);
    frame->setColorRange(tarn::ColorRange::Studio);  // the library writes studio-range YUV
    uint8_t* planes[3];
    for (int i = 0; i < 3; ++i) {
        planes[i] = frame->plane(i).data->data();
        if (!planes[i])
            return frames;  // allocation failed
    }
    // The library reports each plane's width and height, the decoded size and the precision;
    // decode keeps none of them.
    uint32_t planeSizes[6] = {};
    uint32_t decodedWidth = 0;
    uint32_t decodedHeight = 0;
    uint32_t precision = 0;
    const int status = m_library->jp2memtoraw_splanes(
        m_handle, data, size, kDetectInput, &planes[0], &planeSizes[0], &planeSizes[1], &planes[1], &planeSizes[2],
        &planeSizes[3], &planes[2], &planeSizes[4], &planeSizes[5], &decodedWidth, &decodedHeight, &precision,
        &m_components, m_reduction, kBitsPerSample);
    if (status != AJ2K_OK)
        return frames;
    frames.push_back(std::move(frame));
    return frames;
}

}  // namespace tarncodecs::_private

#endif
