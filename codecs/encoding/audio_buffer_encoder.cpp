// AudioBufferEncoder: construction, queries and the changes that encode nothing.

#include <tarn/audio_buffer_encoder.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace tarn {

// All counts start at zero, so nothing in the buffer counts as stored audio until an enqueue
// writes it, whatever the array holds.
AudioBufferEncoder::AudioBufferEncoder()
    : start(0), bufferedSamples(0), silenceSamples(0), encodedSamples(0), discontinuity(false)
{
}

// Members are default-initialised first and then overwritten by the copy assignment, so the copy
// and the assignment always agree on which fields are copied.
AudioBufferEncoder::AudioBufferEncoder(const AudioBufferEncoder& other)
{
    *this = other;
}

AudioBufferEncoder& AudioBufferEncoder::operator=(const AudioBufferEncoder& other)
{
    if (this == &other)
        return *this;
    // The whole array is copied, not only the live part, because `start` is copied as an offset
    // into it and must point at the same values in the copy.
    std::memcpy(buffer, other.buffer, sizeof buffer);
    start = other.start;
    bufferedSamples = other.bufferedSamples;
    silenceSamples = other.silenceSamples;
    encodedSamples = other.encodedSamples;
    discontinuity = other.discontinuity;
    return *this;
}

// The buffer is an inline array that cannot be handed over, so a move is the same full copy as the
// copy assignment and leaves `other` unchanged.
AudioBufferEncoder& AudioBufferEncoder::operator=(AudioBufferEncoder&& other)
{
    return *this = static_cast<const AudioBufferEncoder&>(other);
}

bool AudioBufferEncoder::fits(unsigned n) const
{
    // Summed in 64 bits so stored values, pending silence and `n` cannot wrap; silence alone can
    // reach UINT32_MAX after `addSilence` saturates.
    return uint64_t{bufferedSamples} + silenceSamples + n <= bufsize;
}

unsigned AudioBufferEncoder::room() const
{
    const uint64_t used = uint64_t{bufferedSamples} + silenceSamples;
    // Pending silence counts as used space although no zeros are written for it yet, because it
    // will take buffer space once it is put into a frame.
    return used >= bufsize ? 0 : static_cast<unsigned>(bufsize - used);
}

unsigned AudioBufferEncoder::room(Encoder& encoder) const
{
    int32_t behind = 0;
    if (AbstractEncoder* backend = encoder.getBackend())
        behind = static_cast<int32_t>(backend->behindAudioSamples());
    // A negative lag (audio ahead of video) adds nothing, so the result is never less than
    // `room()`.
    const unsigned lag = behind > 0 ? static_cast<unsigned>(behind) : 0u;
    return lag + room();
}

int AudioBufferEncoder::discard()
{
    start = 0;
    bufferedSamples = 0;
    silenceSamples = 0;
    return 0;
}

int AudioBufferEncoder::discard_silence()
{
    silenceSamples = 0;
    return 0;
}

// Removes the earliest `n` samples: stored values first, then pending silence. Example: 10 stored,
// 5 silent, n = 12 → excess 2, buffer empty, silence 3.
int AudioBufferEncoder::discard_front(int n)
{
    if (n < 1)
        return 0;
    const auto count = static_cast<uint32_t>(n);
    if (count < bufferedSamples) {
        start += count;
        bufferedSamples -= count;
        return 0;
    }
    const uint32_t excess = count - bufferedSamples;
    start = 0;
    bufferedSamples = 0;
    silenceSamples = excess >= silenceSamples ? 0 : silenceSamples - excess;
    return 0;
}

// Removes `count` samples starting `offset` samples in, where stored values come before pending
// silence; an offset below 1 removes nothing.
int AudioBufferEncoder::discard(int offset, int count)
{
    if (offset < 1 || count < 1)
        return 0;
    const uint64_t from = static_cast<uint64_t>(offset);
    const uint64_t removed = static_cast<uint64_t>(count);
    if (from + removed < bufferedSamples) {
        short* at = buffer + start + from;
        std::memmove(at, at + removed, (bufferedSamples - from - removed) * sizeof(short));
        bufferedSamples -= static_cast<uint32_t>(removed);
    } else if (from < bufferedSamples) {
        const uint64_t total = uint64_t{bufferedSamples} + silenceSamples;
        silenceSamples = from + removed >= total ? 0 : static_cast<uint32_t>(total - from - removed);
        bufferedSamples = static_cast<uint32_t>(from);
    } else {
        // The range lies wholly in the silence. Example: 10 stored, 6 silent, offset 12, count 2 →
        // 2 into the silence, 4 < 6, silence 4.
        const uint64_t inSilence = from - bufferedSamples;
        silenceSamples = inSilence + removed >= silenceSamples ? static_cast<uint32_t>(std::min<uint64_t>(inSilence, silenceSamples))
                                                                : static_cast<uint32_t>(silenceSamples - removed);
    }
    return 0;
}

bool AudioBufferEncoder::push_silence_at_front(int n)
{
    if (n == 0)
        return true;
    if (n < 0 || uint64_t{bufferedSamples} + static_cast<uint64_t>(n) > bufsize)
        return false;
    const auto count = static_cast<uint32_t>(n);
    // When there are too few free slots before `start`, the stored values move up so exactly
    // `count` zeros fit before them. Example: start 3, n 5 → values move to 5, zeros fill 0..4,
    // start 0.
    if (start < count) {
        std::memmove(buffer + count, buffer + start, bufferedSamples * sizeof(short));
        start = count;
    }
    std::fill(buffer + start - count, buffer + start, short{0});
    start -= count;
    bufferedSamples += count;
    return true;
}

// Moves stored values to index 0 so that values appended after them have the most contiguous
// space.
void AudioBufferEncoder::moveToFront()
{
    if (start == 0)
        return;
    std::memmove(buffer, buffer + start, bufferedSamples * sizeof(short));
    start = 0;
}

void AudioBufferEncoder::addSilence(uint64_t count)
{
    // A count, not stored values: saturate rather than wrap after hours of gaps.
    silenceSamples = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{silenceSamples} + count,
                                                              std::numeric_limits<uint32_t>::max()));
}

}  // namespace tarn
