#pragma once

#include <cstdint>

#include <tarn/encoder.h>
#include <tarn/export.h>

namespace tarn {

/// A host-side store of camera audio (interleaved signed 16-bit values) that cuts it into encoder frames
/// and hands whole frames to an `Encoder` only while the audio lags the video, so that the file's audio
/// stays in step with its pictures. Gaps are kept as a count of pending silence, not as stored zeros.
///
/// All counts are counts of 16-bit values (samples × channels). One encoder frame is the back end's
/// `getAudioInputFrameSize()` samples per channel, that is frame size × channels values. The store is a
/// fixed 128 KiB array inside the object: nothing is allocated while enqueuing, and whole frames of the
/// host's input are encoded in place. The buffer keeps no reference to an encoder between calls.
/// Plain object; one thread at a time (together with the encoder it is given).
class TARN_CODECS_EXPORT AudioBufferEncoder {
public:
    /// Empty, no pending silence, nothing encoded, continuous.
    AudioBufferEncoder();
    /// Copies the whole store, the counts and the discontinuity mark.
    AudioBufferEncoder(const AudioBufferEncoder& other);
    /// Copies the whole store, the counts and the discontinuity mark.
    AudioBufferEncoder& operator=(const AudioBufferEncoder& other);
    /// The same as the copy (the store lives inside the object); `other` is left unchanged.
    AudioBufferEncoder& operator=(AudioBufferEncoder&& other);

    /// 65536 values.
    unsigned capacity() const { return bufsize; }
    /// Real values stored.
    unsigned buffered() const { return bufferedSamples; }
    /// Values handed to the encoder since construction or `reset_encoded`.
    unsigned encoded() const { return encodedSamples; }
    /// Whether real values are stored.
    bool hasData() const { return bufferedSamples != 0; }
    /// Whether silence is pending.
    bool hasSilence() const { return silenceSamples != 0; }
    /// Neither stored values nor pending silence.
    bool isEmpty() const { return bufferedSamples == 0 && silenceSamples == 0; }
    /// Whether `n` more values fit beside the stored values and the pending silence.
    bool fits(unsigned n) const;
    /// Free values (0 when full).
    unsigned room() const;
    /// The free values plus how far the encoder's audio lags its video (0 when it does not, or without back end).
    unsigned room(Encoder& encoder) const;
    /// 4294967295: the largest `count` the enqueue calls can be given (whether it fits is checked there).
    uint64_t max_enqueue_samples() const { return 4294967295u; }

    /// The discontinuity mark belongs to the host: no operation of the buffer reads it.
    bool is_continuous() const { return !discontinuity; }
    /// The discontinuity mark.
    bool out_of_sync() const { return discontinuity; }
    /// The discontinuity mark.
    bool skipped_forward() const { return discontinuity; }
    /// Sets or clears the discontinuity mark.
    void set_discontinuity_flag(bool flag) { discontinuity = flag; }

    /// Drops stored values and pending silence (the encoded count stays). Returns 0.
    int discard();
    /// Drops the pending silence. Returns 0.
    int discard_silence();
    /// Sets the encoded count to 0.
    void reset_encoded() { encodedSamples = 0; }
    /// Drops `n` values from the front, stored ones first, then pending silence. Nothing for n < 1. Returns 0.
    int discard_front(int n);
    /// Removes `count` values at logical position `offset` (stored values, then silence). Nothing when either
    /// is below 1. Returns 0.
    int discard(int offset, int count);
    /// Puts `n` zeros in front of the stored values. True for 0; false for n < 0 or when they would not fit.
    bool push_silence_at_front(int n);

    /// Stores and encodes `count` values. When they do not fit, first drains what the gate allows; false
    /// (nothing stored) when they still do not fit. `encodedCount` = values the back end accepted during the
    /// call. `force` encodes whatever the audio/video ordering says.
    /// Also false when the encoder cannot take audio (no back end, no audio stream, a frame of more than
    /// 65536 values): nothing is stored or counted then. When the back end refuses a frame (e.g. after
    /// `close`, or on a full disk) the result is false too: the refused frame is not counted, nothing more
    /// is sent during the call, and the refused frame and the rest of the input stay stored.
    bool enqueue(Encoder& encoder, short* src, unsigned count, unsigned& encodedCount, bool force);
    /// The same without the encoded count.
    bool enqueue(Encoder& encoder, short* src, unsigned count, bool force);
    /// Enqueues as many of `count` values as there is room for (after a drain when full); returns that
    /// number, 0 when full or when the encoder cannot take audio (nothing stored), -1 when the back end
    /// refused a frame (as for `enqueue`, the values stay stored).
    int enqueue_some(Encoder& encoder, short* src, unsigned count, unsigned& encodedCount, bool force);
    /// The same without the encoded count; true when values were taken and no frame was refused.
    bool enqueue_some(Encoder& encoder, short* src, unsigned count, bool force);
    /// `count` values of silence, kept as a count until needed. 1, or -1 when the encoder cannot take audio
    /// (nothing changed) or refused a frame (the silence stays pending).
    int enqueue_silence(Encoder& encoder, unsigned count, bool force);
    /// Encodes every whole frame the gate allows; returns the values the back end accepted.
    int flush_to_sync(Encoder& encoder, bool force);

private:
    static constexpr unsigned bufsize = 65536;
    static constexpr int kCannotEncode = -1;
    static constexpr int kRefused = -2;

    /// The algorithm behind every encoding operation; `src` null means silence. 1; kCannotEncode (nothing
    /// changed) without back end, audio or a usable frame size; kRefused when the back end refused a frame
    /// (the rest is stored).
    int enqueue_n(Encoder& encoder, short* src, unsigned count, bool force);
    void moveToFront();
    void addSilence(uint64_t count);

    short buffer[bufsize];
    uint32_t start;
    uint32_t bufferedSamples;
    uint32_t silenceSamples;
    uint32_t encodedSamples;
    bool discontinuity;
};

}  // namespace tarn
