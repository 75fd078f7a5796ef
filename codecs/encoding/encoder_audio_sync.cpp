#include <tarn/encoder.h>

namespace tarn {

bool Encoder::sync_audio_to_video_with_silence(bool final)
{
    if (!backend || !backend->hasAudio())
        return false;
    // With no positive frame size no silent frame can close the lag (and 0 >= 0 would never end).
    if (backend->getAudioInputFrameSize() < 1)
        return false;
    while (backend->behindAudioSamples() >= static_cast<int64_t>(backend->getAudioInputFrameSize())) {
        if (backend->getAudioInputFrameSize() < 1)
            return false;
        backend->encode_audio(silence_buffer, nullptr, 0);
    }
    if (final && backend->behindAudioSamples() != 0)
        backend->encode_audio(silence_buffer, nullptr, 0);
    return true;
}

}  // namespace tarn
