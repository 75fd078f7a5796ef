#include <tarn/scale_context.h>

#include "codecs/backends/ffmpeg_ptr.h"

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
    const auto source = static_cast<AVPixelFormat>(sourceFormat);
    const auto target = static_cast<AVPixelFormat>(targetFormat);
    if (sourceWidth < 1 || sourceHeight < 1 || targetWidth < 1 || targetHeight < 1)
        return nullptr;
    // sws_getCachedContext aborts the process on AV_PIX_FMT_NONE: refuse unknown formats first.
    if (source <= AV_PIX_FMT_NONE || source >= AV_PIX_FMT_NB || target <= AV_PIX_FMT_NONE ||
        target >= AV_PIX_FMT_NB || !sws_isSupportedInput(source) || !sws_isSupportedOutput(target))
        return nullptr;
    if (!m_holder)
        m_holder = std::make_shared<Holder>();
    // On a change libswscale frees the old context and returns a new one (or null when it fails); the
    // slot follows it either way.
    m_holder->context = sws_getCachedContext(m_holder->context, sourceWidth, sourceHeight, source, targetWidth,
                                             targetHeight, target, flags, nullptr, nullptr, nullptr);
    return m_holder->context;
}

}  // namespace tarn
