#include <tarn/scale_context.h>

#include "codecs/backends/ffmpeg_ptr.h"
#include "codecs/planes/swscale_rows.h"

namespace tarn {

// The one slot every sharing ScaleContext reads: replacing the context here is seen by all copies, so no
// copy is ever left pointing at a context that libswscale freed while replacing it.
struct ScaleContext::Holder {
    planes::SwsCache cache;
};

ScaleContext::ScaleContext() : m_holder(std::make_shared<Holder>()) {}

ScaleContext::~ScaleContext() = default;

ScaleContext::ScaleContext(const ScaleContext& other) = default;

ScaleContext& ScaleContext::operator=(const ScaleContext& other) = default;

SwsContext* ScaleContext::context() const
{
    return m_holder ? m_holder->cache.context() : nullptr;
}

SwsContext* ScaleContext::acquire(int sourceWidth, int sourceHeight, int sourceFormat, int targetWidth,
                                  int targetHeight, int targetFormat, int flags)
{
    return acquire(sourceWidth, sourceHeight, sourceFormat, targetWidth, targetHeight, targetFormat, flags,
                   ColorRange::Studio, ColorRange::Studio);
}

SwsContext* ScaleContext::acquire(int sourceWidth, int sourceHeight, int sourceFormat, int targetWidth,
                                  int targetHeight, int targetFormat, int flags, ColorRange sourceRange,
                                  ColorRange targetRange)
{
    if (!m_holder)
        m_holder = std::make_shared<Holder>();
    // On a change the old context is freed and a new one (or null when libswscale fails) takes its place;
    // the slot follows it either way. Refused formats and sizes never reach libswscale and leave the slot
    // alone.
    return planes::swsCachedContext(m_holder->cache, sourceWidth, sourceHeight,
                                    static_cast<AVPixelFormat>(sourceFormat), sourceRange, targetWidth, targetHeight,
                                    static_cast<AVPixelFormat>(targetFormat), targetRange, flags);
}

}  // namespace tarn
