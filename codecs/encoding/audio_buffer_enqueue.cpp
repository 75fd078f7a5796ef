// AudioBufferEncoder: cutting audio into encoder frames and releasing them while the audio lags the video.

#include <tarn/audio_buffer_encoder.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tarn {

// Returns kCannotEncode with no audio back end or an unusable frame size, kRefused once a frame is
// refused, else 1; a null `src` means `count` zeros. Frames go out only while the gate is open, in
// order: stored frames, the completed partial frame, whole frames straight from the input; what
// remains is stored.
int AudioBufferEncoder::enqueue_n(Encoder& encoder, short* src, unsigned count, bool force)
{
    AbstractEncoder* backend = encoder.getBackend();
    if (!backend || !backend->hasAudio())
        return kCannotEncode;
    // One encoder frame is the frame size per channel: frame size × channels values.
    const int64_t frameValues = int64_t{backend->getAudioInputFrameSize()} * std::max(1, backend->getAudioChannels());
    // A frame must fit the buffer because partial frames are assembled in it.
    if (frameValues < 1 || frameValues > bufsize)
        return kCannotEncode;
    const auto F = static_cast<uint32_t>(frameValues);

    // compareAudioVideoPTS is negative while the audio timestamps are behind the video, so without
    // `force` audio is released only to catch up with video.
    auto gateOpen = [&] { return force || backend->compareAudioVideoPTS() < 0; };
    // A frame the back end refuses is not counted, and nothing more is sent during this call: what is
    // left (the refused frame included) is stored as if the gate had closed.
    bool refused = false;
    auto encodeAt = [&](short* frame) {
        if (backend->encode_audio(frame, nullptr, 0) < 0) {
            refused = true;
            return false;
        }
        encodedSamples += F;
        return true;
    };

    uint32_t consumed = 0;
    bool open = gateOpen();

    // Drain whole frames of stored values and pending silence.
    while (open && uint64_t{bufferedSamples} + silenceSamples >= F) {
        // Too few stored values for a frame: pending silence becomes real zeros to complete it.
        // Example: F = 1024, 1000 stored, 50 silent → 24 zeros written, silence 26.
        if (bufferedSamples < F) {
            const uint32_t zeros = F - bufferedSamples;
            if (start + F > bufsize)
                moveToFront();
            std::fill(buffer + start + bufferedSamples, buffer + start + F, short{0});
            silenceSamples -= zeros;
            bufferedSamples = F;
        }
        if (!encodeAt(buffer + start))
            break;
        start += F;
        bufferedSamples -= F;
        // Resetting `start` when the buffer empties keeps later writes at the front, where there
        // is the most room.
        if (bufferedSamples == 0)
            start = 0;
        open = gateOpen();
    }

    // The drain loop left fewer than F stored and silent samples in total, so all pending silence
    // fits inside this one frame.
    if (open && !refused) {
        // Complete the partial frame: stored values, then pending silence, then the input.
        if (bufferedSamples == 0)
            start = 0;
        else if (start + F > bufsize)
            moveToFront();
        if (silenceSamples) {
            std::fill(buffer + start + bufferedSamples, buffer + start + bufferedSamples + silenceSamples, short{0});
            bufferedSamples += silenceSamples;
            silenceSamples = 0;
        }
        const uint32_t taken = std::min<uint32_t>(count, F - bufferedSamples);
        short* tail = buffer + start + bufferedSamples;
        if (src)
            std::memcpy(tail, src, taken * sizeof(short));
        else
            std::fill(tail, tail + taken, short{0});
        bufferedSamples += taken;
        consumed = taken;
        // If the back end refuses this frame, its values stay stored and the input part still
        // counts as consumed, so nothing is lost or duplicated.
        if (bufferedSamples == F && encodeAt(buffer + start)) {
            start = 0;
            bufferedSamples = 0;
            open = gateOpen();
        }
    }

    if (open && !refused) {
        // Whole frames straight from the input, without copying; silence from one stored frame of zeros.
        short* zeros = nullptr;
        // Whole frames are sent from the caller's memory; for silence one frame of zeros is
        // written once after the stored values and reused for every frame.
        while (count - consumed >= F) {
            if (src) {
                if (!encodeAt(src + consumed))
                    break;
            } else {
                if (!zeros) {
                    if (uint64_t{start} + bufferedSamples + F > bufsize)
                        moveToFront();
                    zeros = buffer + start + bufferedSamples;
                    std::fill(zeros, zeros + F, short{0});
                }
                if (!encodeAt(zeros))
                    break;
            }
            consumed += F;
            // Goes on while audio is ahead of video too; stops only when both are level.
            if (!force && backend->compareAudioVideoPTS() == 0)
                break;
        }
    }

    // Store the rest.
    const int result = refused ? kRefused : 1;
    // The unsent rest is stored after pending silence, which comes first in time.
    const uint32_t rest = count - consumed;
    if (rest == 0)
        return result;
    if (bufferedSamples == 0)
        start = 0;
    uint32_t kept = rest;
    // When the rest does not fit even after compaction, as many values as fit are kept and the
    // remainder is counted as silence. Example: bufsize 8192, 8000 stored, no silence, rest 300 →
    // 192 kept, silence 108.
    if (uint64_t{start} + bufferedSamples + rest + silenceSamples > bufsize) {
        moveToFront();
        if (uint64_t{bufferedSamples} + rest + silenceSamples > bufsize) {
            std::printf("audio buffer full, silence will be encoded\n");
            std::fflush(stdout);
            // With no free slot at all, the whole rest becomes pending silence.
            if (uint64_t{bufferedSamples} + silenceSamples >= bufsize) {
                addSilence(rest);
                return result;
            }
            kept = bufsize - bufferedSamples - silenceSamples;
        }
    }
    if (!src) {
        addSilence(rest);
        return result;
    }
    short* tail = buffer + start + bufferedSamples;
    std::fill(tail, tail + silenceSamples, short{0});
    std::memcpy(tail + silenceSamples, src + consumed, kept * sizeof(short));
    bufferedSamples += silenceSamples + kept;
    silenceSamples = rest - kept;
    return result;
}

// All or nothing: if `count` does not fit, one drain is tried first, and false is returned with
// nothing taken. `encodedCount` is an unsigned difference, so it stays right across a wrap of
// `encodedSamples`.
bool AudioBufferEncoder::enqueue(Encoder& encoder, short* src, unsigned count, unsigned& encodedCount, bool force)
{
    const uint32_t before = encodedSamples;
    if (!fits(count)) {
        enqueue_n(encoder, nullptr, 0, force);
        if (!fits(count)) {
            encodedCount = encodedSamples - before;
            return false;
        }
    }
    const int result = enqueue_n(encoder, src, count, force);
    encodedCount = encodedSamples - before;
    return result > 0;
}

bool AudioBufferEncoder::enqueue(Encoder& encoder, short* src, unsigned count, bool force)
{
    unsigned encodedCount = 0;
    return enqueue(encoder, src, count, encodedCount, force);
}

// Takes as many samples as `room()` allows, after one drain if the buffer is full. Returns the
// number taken, 0 when there is no room or no encoding, and -1 on refusal, although the taken
// samples are still stored.
int AudioBufferEncoder::enqueue_some(Encoder& encoder, short* src, unsigned count, unsigned& encodedCount,
                                     bool force)
{
    const uint32_t before = encodedSamples;
    if (room() == 0) {
        enqueue_n(encoder, nullptr, 0, force);
        if (room() == 0) {
            encodedCount = encodedSamples - before;
            return 0;
        }
    }
    const unsigned taken = std::min(count, room());
    const int result = enqueue_n(encoder, src, taken, force);
    encodedCount = encodedSamples - before;
    if (result == kCannotEncode)
        return 0;
    return result == kRefused ? -1 : static_cast<int>(taken);
}

bool AudioBufferEncoder::enqueue_some(Encoder& encoder, short* src, unsigned count, bool force)
{
    unsigned encodedCount = 0;
    return enqueue_some(encoder, src, count, encodedCount, force) > 0;
}

// Adds `count` samples of silence; 1 on success, -1 when nothing can be encoded or a frame was
// refused.
int AudioBufferEncoder::enqueue_silence(Encoder& encoder, unsigned count, bool force)
{
    return enqueue_n(encoder, nullptr, count, force) > 0 ? 1 : -1;
}

// Sends only what is already stored, while the gate stays open, and returns how many samples were
// encoded.
int AudioBufferEncoder::flush_to_sync(Encoder& encoder, bool force)
{
    const uint32_t before = encodedSamples;
    enqueue_n(encoder, nullptr, 0, force);
    return static_cast<int>(encodedSamples - before);
}

}  // namespace tarn
