/*
 * Decides, unit by unit, whether libavcodec's H.264 decoder holds pictures back. beforeUnit reads
 * each unit's parameter set and IDR slices to pick the mode and set the context's compliance.
 * pictureOut watches output order while probing, and afterDrain settles the stream once the caller
 * has drained on beforeUnit's request.
 */
#include "codecs/backends/h264_output_delay.h"

#include <algorithm>

#include "codecs/backends/h264_sequence_info.h"

namespace tarncodecs::_private {

bool H264OutputDelay::beforeUnit(AVCodecContext* context, const uint8_t* data, size_t size)
{
    bool mayReorder = false;
    if (h264SequenceMayReorder(data, size, mayReorder)) {
        if (!mayReorder) {
            m_mode = Mode::Normal;
        } else if (m_mode == Mode::Normal) {
            m_mode = Mode::Probing;
            m_anyOut = false;
            m_anyDecoded = false;
            m_lastOut = 0;
        }
    }
    context->strict_std_compliance = holdingBack() ? FF_COMPLIANCE_STRICT : FF_COMPLIANCE_NORMAL;
    // m_anyDecoded is set only after this test, so the first unit after probing begins never asks
    // for a drain.
    const bool drain = m_mode == Mode::Probing && m_anyDecoded && h264HasIdrSlice(data, size);
    m_anyDecoded = true;
    return drain;
}

void H264OutputDelay::afterDrain(AVCodecContext* context)
{
    if (m_mode != Mode::Probing)
        return;
    m_mode = Mode::Settled;
    context->strict_std_compliance = FF_COMPLIANCE_NORMAL;
    context->has_b_frames = 0;
}

void H264OutputDelay::pictureOut(int64_t sequence)
{
    if (m_mode != Mode::Probing)
        return;
    // Outputs 1, 3, then 2: the 2 is below m_lastOut 3, so the stream reorders for good.
    if (m_anyOut && sequence < m_lastOut)
        m_mode = Mode::Reordering;
    m_lastOut = std::max(m_lastOut, sequence);
    m_anyOut = true;
}

}  // namespace tarncodecs::_private
