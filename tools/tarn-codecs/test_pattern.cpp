/*
 * Renders synthetic inputs into memory: TestPattern's draw overwrites its Y plane and two
 * half-resolution chroma planes for a given picture index, and Tone writes interleaved sine
 * samples whose running position lets successive fill and skip calls continue one waveform.
 */
#include "tarn-codecs/test_pattern.h"

#include <algorithm>
#include <cmath>

namespace tarntool {

// Chroma planes round odd sizes up: a 5 × 3 picture gets 3 × 2 = 6 bytes per chroma plane.
TestPattern::TestPattern(int width, int height)
    : m_width(width),
      m_height(height),
      m_y(static_cast<size_t>(width) * height),
      m_u(static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2)),
      m_v(m_u.size())
{
}

void TestPattern::draw(int64_t index)
{
    const int shift = static_cast<int>(index * 3);
    for (int row = 0; row < m_height; ++row) {
        unsigned char* line = &m_y[static_cast<size_t>(row) * m_width];
        for (int column = 0; column < m_width; ++column)
            line[column] = static_cast<unsigned char>(16 + ((column + row + shift) & 0x7f));
    }
    const int box = std::max(4, m_height / 6);
    // max(1, …) keeps the modulus non-zero when the square is at least as wide or tall as the
    // picture.
    const int boxX = static_cast<int>((index * 4) % std::max(1, m_width - box));
    const int boxY = static_cast<int>((index * 2) % std::max(1, m_height - box));
    for (int row = boxY; row < boxY + box && row < m_height; ++row) {
        for (int column = boxX; column < boxX + box && column < m_width; ++column)
            m_y[static_cast<size_t>(row) * m_width + column] = 235;
    }
    const unsigned char cb = static_cast<unsigned char>(128 + 60 * std::sin(index * 0.05));
    const unsigned char cr = static_cast<unsigned char>(128 + 60 * std::cos(index * 0.07));
    std::fill(m_u.begin(), m_u.end(), cb);
    std::fill(m_v.begin(), m_v.end(), cr);
}

Tone::Tone(int sampleRate, int channels, double frequency)
    : m_sampleRate(sampleRate > 0 ? sampleRate : 1), m_channels(channels), m_frequency(frequency)
{
}

void Tone::fill(short* out, int frames)
{
    // Phase is step times m_position, so 440 Hz at 48000 Hz advances about 0.0576 radians per
    // frame, carried across calls.
    const double step = 2.0 * M_PI * m_frequency / m_sampleRate;
    for (int frame = 0; frame < frames; ++frame, ++m_position) {
        const short value = static_cast<short>(8000.0 * std::sin(step * static_cast<double>(m_position)));
        for (int channel = 0; channel < m_channels; ++channel)
            *out++ = value;
    }
}

}  // namespace tarntool
