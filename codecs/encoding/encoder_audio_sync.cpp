#include <tarn/encoder.h>

#include <vector>

namespace tarn {

bool Encoder::sync_audio_to_video_with_silence(bool final)
{
    if (!backend || !backend->hasAudio())
        return false;
    // With no positive frame size no silent frame can close the lag (and 0 >= 0 would never end).
    if (backend->getAudioInputFrameSize() < 1)
        return false;
    // The frame size is read again on every pass, and so is the silence that covers one frame.
    std::vector<short> spare;
    while (backend->behindAudioSamples() >= static_cast<int64_t>(backend->getAudioInputFrameSize())) {
        if (backend->getAudioInputFrameSize() < 1)
            return false;
        // A refused frame closes no lag: going on would never end.
        if (backend->encode_audio(silenceFrame(spare), nullptr, 0) < 0)
            return false;
    }
    if (final && backend->behindAudioSamples() != 0)
        return backend->encode_audio(silenceFrame(spare), nullptr, 0) >= 0;
    return true;
}

}  // namespace tarn
