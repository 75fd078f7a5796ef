#include <tarn/scale_context.h>

#include "codecs/backends/ffmpeg_ptr.h"
#include "codecs/planes/swscale_rows.h"

namespace tarn {

// The one slot every sharing ScaleContext reads: replacing the context here is seen by all copies, so no
// copy is ever left pointing at a context that libswscale freed while replacing it.
struct ScaleContext::Holder {
    SwsContext* context = nullptr;
    ~Holder() { sws_freeContext(context); }
};

ScaleContext::ScaleContext() : m_holder(std::make_shared<Holder>()) {}

ScaleContext::~ScaleContext() = default;

ScaleContext::ScaleContext(const ScaleContext& other) = default;

ScaleContext& ScaleContext::operator=(const ScaleContext& other) = default;

SwsContext* ScaleContext::context() const
{
    return m_holder ? m_holder->context : nullptr;
}

SwsContext* ScaleContext::acquire(int sourceWidth, int sourceHeight, int sourceFormat, int targetWidth,
                                  int targetHeight, int targetFormat, int flags)
{
    if (!m_holder)
        m_holder = std::make_shared<Holder>();
    // On a change libswscale frees the old context and returns a new one (or null when it fails); the slot
    // follows it either way. Refused formats and sizes never reach libswscale and leave the slot alone.
    return planes::swsCachedContext(m_holder->context, sourceWidth, sourceHeight,
                                    static_cast<AVPixelFormat>(sourceFormat), targetWidth, targetHeight,
                                    static_cast<AVPixelFormat>(targetFormat), flags);
}

}  // namespace tarn
