/*
 * These are the shared defaults of the back-end interface. flush returns no frames. The output
 * format is chosen lazily from the first supported format and changes only to a supported one.
 */
#include "codecs/backends/abstract_decoder.h"

#include <algorithm>

namespace tarncodecs::_private {

AbstractDecoder::AbstractDecoder(CodecKind kind) : m_kind(kind) {}

AbstractDecoder::~AbstractDecoder() = default;

DecodedFrames AbstractDecoder::flush()
{
    return {};
}

DecodedPixelFormat AbstractDecoder::outputFormat()
{
    // PixelNone means no format has been chosen yet. An empty supported list leaves it as
    // PixelNone.
    if (m_outputFormat == PixelNone) {
        const auto formats = supportedOutputFormats();
        if (!formats.empty())
            m_outputFormat = formats.front();
    }
    return m_outputFormat;
}

void AbstractDecoder::setOutputFormat(DecodedPixelFormat format)
{
    const auto formats = supportedOutputFormats();
    if (std::find(formats.begin(), formats.end(), format) != formats.end())
        m_outputFormat = format;
}

}  // namespace tarncodecs::_private
