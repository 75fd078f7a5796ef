// Exporter recipe: an Encoder writes pictures and audio into an MP4 (H.264 + AAC). The audio has a gap,
// as when a camera's microphone drops out; the gap is encoded as silence so that sound and pictures
// stay in step.

#include <cmath>
#include <cstdio>
#include <iostream>
#include <vector>

#include <tarn/codecs.h>

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kPictures = 50;  // two seconds at 25 pictures per second
constexpr int kSampleRate = 16000;
constexpr double kPi = 3.14159265358979323846;

// A test pattern: vertical luma bars that move one step per picture over neutral chroma.
void drawPattern(int index, std::vector<unsigned char>& y, std::vector<unsigned char>& u,
                 std::vector<unsigned char>& v)
{
    for (int row = 0; row < kHeight; ++row)
        for (int column = 0; column < kWidth; ++column)
            y[row * kWidth + column] = static_cast<unsigned char>(16 + ((column + 2 * index) / 20 % 8) * 29);
    u.assign(u.size(), 128);
    v.assign(v.size(), 128);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: exporter OUT.mp4\n");
        return 2;
    }
    tarn::EncodeParameters params;
    params.videoCodecId = AV_CODEC_ID_H264;
    params.targetWidth = kWidth;
    params.targetHeight = kHeight;
    params.fps1 = 25;
    params.fps2 = 1;
    params.audioCodecId = AV_CODEC_ID_AAC;
    params.audioSampleRate = kSampleRate;
    params.audioChannels = 1;

    tarn::Encoder encoder(1);  // engine 1: the FFmpeg back end; the container follows the file name
    tarn::EncoderError error;
    if (!encoder.open(1, argv[1], params, error)) {
        std::fprintf(stderr, "exporter: cannot open %s: %s\n", argv[1], error.toString().c_str());
        return 1;
    }

    // The encoder takes audio in frames of its own size (1024 samples for AAC).
    std::vector<short> tone(encoder.getAudioInputFrameSize());
    long long toneSamples = 0;
    int missedSamples = 0;

    std::vector<unsigned char> y(kWidth * kHeight), u(kWidth * kHeight / 4), v(kWidth * kHeight / 4);
    for (int picture = 0; picture < kPictures; ++picture) {
        drawPattern(picture, y, u, v);
        if (encoder.encode(y.data(), u.data(), v.data(), kWidth, kWidth / 2, kWidth / 2) < 0)
            return 1;
        const bool microphoneDown = picture >= 20 && picture < 30;
        if (microphoneDown) {
            missedSamples += kSampleRate / 25;  // one picture's worth of audio did not arrive
            continue;
        }
        if (missedSamples > 0) {  // the audio time stamps jumped: the gap becomes silence
            encoder.encode_silence(missedSamples);
            missedSamples = 0;
        }
        // A 440 Hz tone, one encoder frame at a time while the audio lags the pictures.
        while (encoder.compareAudioVideoPTS() < 0) {
            for (short& sample : tone)
                sample = static_cast<short>(8000 * std::sin(2 * kPi * 440 * toneSamples++ / kSampleRate));
            if (encoder.encode_audio(tone.data(), nullptr, 0) < 0)
                return 1;
        }
    }
    encoder.close();  // drains both encoders and writes the trailer
    std::cout << "wrote " << argv[1] << ": " << kPictures << " pictures " << kWidth << "x" << kHeight
              << " H.264, AAC " << encoder.getAudioSampleRate() << " Hz mono, " << toneSamples
              << " tone samples\n";
    return 0;
}
