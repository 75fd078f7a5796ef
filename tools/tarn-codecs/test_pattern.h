#pragma once

// A moving YUV 4:2:0 test pattern and a sine tone, the inputs of the encoding commands.

#include <cstdint>
#include <vector>

namespace tarntool {

/// One picture: a diagonal gradient that scrolls, a bright square that moves, slowly changing colour.
class TestPattern {
public:
    TestPattern(int width, int height);
    /// Draws picture `index` into the planes.
    void draw(int64_t index);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int chromaWidth() const { return (m_width + 1) / 2; }
    unsigned char* y() { return m_y.data(); }
    unsigned char* u() { return m_u.data(); }
    unsigned char* v() { return m_v.data(); }

private:
    int m_width;
    int m_height;
    std::vector<unsigned char> m_y, m_u, m_v;
};

/// Interleaved signed 16-bit sine samples of a fixed frequency, continuing from call to call.
class Tone {
public:
    Tone(int sampleRate, int channels, double frequency = 440.0);
    /// Writes `frames` samples per channel (frames × channels values).
    void fill(short* out, int frames);
    /// Moves on by `frames` samples without writing them.
    void skip(int64_t frames) { m_position += frames; }

private:
    int m_sampleRate;
    int m_channels;
    double m_frequency;
    int64_t m_position = 0;
};

}  // namespace tarntool
