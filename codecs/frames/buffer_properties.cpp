/*
 * Builds and compares plane buffer properties. Every plane gets the same alignment, no fixed line
 * width and a skipped alpha plane; validity asks for non-zero chroma alignments, and equality
 * compares every field.
 */
#include <tarn/memory_video_buffer.h>

namespace tarn {

const BufferProperties defaultBufferProperties;

BufferProperties::BufferProperties(int alignment)
    : bytesPerLineY(0),
      bytesPerLineU(0),
      bytesPerLineV(0),
      bytesPerLineA(0),
      alignY(static_cast<uint32_t>(alignment)),
      alignU(static_cast<uint32_t>(alignment)),
      alignV(static_cast<uint32_t>(alignment)),
      alignA(static_cast<uint32_t>(alignment)),
      skipAlpha(true)
{
}

bool BufferProperties::isValid() const
{
    // alignY is not tested, and alignA matters only when the alpha plane is not skipped.
    return alignU != 0 && alignV != 0 && (skipAlpha || alignA != 0);
}

bool operator==(const BufferProperties& a, const BufferProperties& b)
{
    return a.bytesPerLineY == b.bytesPerLineY && a.bytesPerLineU == b.bytesPerLineU &&
           a.bytesPerLineV == b.bytesPerLineV && a.bytesPerLineA == b.bytesPerLineA && a.alignY == b.alignY &&
           a.alignU == b.alignU && a.alignV == b.alignV && a.alignA == b.alignA && a.skipAlpha == b.skipAlpha;
}

bool operator!=(const BufferProperties& a, const BufferProperties& b)
{
    return !(a == b);
}

}  // namespace tarn
