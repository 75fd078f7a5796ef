#pragma once

#include <memory>

#include <tarn/color_range.h>
#include <tarn/export.h>

struct SwsContext;

namespace tarn {

/// Holds a libswscale context between scaling calls (VideoFrame::scaleTo) so that a caller scaling many
/// frames of one geometry builds the context once: a call with the same sizes, formats and colour ranges
/// reuses it, a call with different ones replaces it.
///
/// Ownership: the context is freed exactly once, when the last holder goes away. Copies (copy
/// construction and assignment) share the one context with the original, so a copy and its original
/// must not be used by two calls at once (one thread at a time, like the frames themselves).
class TARN_CODECS_EXPORT ScaleContext {
public:
    /// Holds no context yet.
    ScaleContext();
    ~ScaleContext();
    ScaleContext(const ScaleContext& other);  ///< Shares other's context.
    ScaleContext& operator=(const ScaleContext& other);  ///< Shares other's context, dropping this one's reference.

    /// The held context, or null. Valid until the next call that uses this holder or a copy of it.
    SwsContext* context() const;

    /// The context for a conversion between studio-range pictures (the ranges of RGB formats do not
    /// matter): acquire with ColorRange::Studio for both.
    SwsContext* acquire(int sourceWidth, int sourceHeight, int sourceFormat, int targetWidth,
                        int targetHeight, int targetFormat, int flags);
    /// The context for a conversion: the held one when it fits these arguments, else a new one that
    /// replaces (and frees) it, made for the given colour ranges of the YUV or gray pictures (libswscale
    /// converts the levels between them). Returns null, freeing nothing that any holder still needs, when
    /// libswscale cannot convert between the formats (checked before asking, so an unsupported format
    /// never reaches libswscale) or when a size is below 1; the holder is left empty when libswscale fails
    /// to make a context. `sourceFormat` and `targetFormat` are AVPixelFormat values.
    SwsContext* acquire(int sourceWidth, int sourceHeight, int sourceFormat, int targetWidth, int targetHeight,
                        int targetFormat, int flags, ColorRange sourceRange, ColorRange targetRange);

private:
    struct Holder;
    std::shared_ptr<Holder> m_holder;
};

}  // namespace tarn
