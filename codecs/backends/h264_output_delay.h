#pragma once

// How many pictures libavcodec's H.264 decoder holds back before output, decided unit by unit.
//
// libavcodec learns how deeply a stream reorders only from the pictures themselves when the sequence
// parameter set does not say, and drops every picture that arrives after a later one was output: such
// streams lose pictures at their start. So a sequence whose pictures may be reordered (not Baseline,
// picture order count type 0 or 1) starts in strict compliance, which holds back from the first picture on
// as many pictures as the sequence declares or, when it declares nothing, as its level allows. While it
// does, the output order shows whether the stream really reorders: if it does, that stays so; if the whole
// first group of pictures came out in decoding order, the decoder is drained before the next IDR picture
// (nothing before an IDR picture is output after it) and from then on gives one picture out per picture in,
// as for sequences that cannot reorder at all.

#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace tarncodecs::_private {

class H264OutputDelay {
public:
    /// Before a unit goes to the (software H.264) context: sets its compliance as the unit's parameter
    /// set asks. True when the context must first be drained (then call afterDrain).
    bool beforeUnit(AVCodecContext* context, const uint8_t* data, size_t size);
    /// After that drain: when no picture came out of order, one picture out per picture in from now on.
    void afterDrain(AVCodecContext* context);
    /// A picture came out; `sequence` is its unit's place in decoding order.
    void pictureOut(int64_t sequence);
    /// A new context: nothing known.
    void reset() { *this = H264OutputDelay(); }

    bool holdingBack() const { return m_mode == Mode::Probing || m_mode == Mode::Reordering; }

private:
    enum class Mode {
        Normal,      ///< libavcodec's own choice (no parameter set seen, or one that cannot reorder)
        Probing,     ///< holding back; no picture has come out of order yet
        Reordering,  ///< the stream reorders: holding back for good
        Settled,     ///< the first group came out in order: one picture out per picture in
    };
    Mode m_mode = Mode::Normal;
    int64_t m_lastOut = 0;
    bool m_anyOut = false;
    bool m_anyDecoded = false;  ///< a unit went to the decoder since holding back began
};

}  // namespace tarncodecs::_private
