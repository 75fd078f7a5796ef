// Exporter recipe: an Encoder writes pictures and camera audio into an MP4 (H.264 + AAC). The audio
// arrives in the camera's small blocks; an AudioBufferEncoder cuts it into encoder frames and keeps it
// in step with the pictures. The audio has a gap, as when a camera's microphone drops out: the gap is
// handed over as silence.

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <vector>

#include <tarn/codecs.h>

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kPictures = 50;  // two seconds at 25 pictures per second
constexpr int kSampleRate = 16000;
constexpr unsigned kCameraBlock = 320;  // 20 ms of mono audio per camera block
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

    // The buffer keeps its 128 KiB store inside the object (hence on the heap here); it holds no
    // reference to the encoder, which is passed to every call.
    auto audio = std::make_unique<tarn::AudioBufferEncoder>();
    std::vector<short> block(kCameraBlock);
    long long toneSamples = 0;
    unsigned missedSamples = 0;

    std::vector<unsigned char> y(kWidth * kHeight), u(kWidth * kHeight / 4), v(kWidth * kHeight / 4);
    for (int picture = 0; picture < kPictures; ++picture) {
        drawPattern(picture, y, u, v);
        if (encoder.encode(y.data(), u.data(), v.data(), kWidth, kWidth / 2, kWidth / 2) < 0)
            return 1;
        // Two camera blocks per picture (40 ms), none while the microphone is down.
        const bool microphoneDown = picture >= 20 && picture < 30;
        for (int i = 0; i < 2; ++i) {
            if (microphoneDown) {
                missedSamples += kCameraBlock;
                continue;
            }
            if (missedSamples > 0) {  // the time stamps jumped: fill the gap with silence
                audio->enqueue_silence(encoder, missedSamples, false);
                missedSamples = 0;
            }
            for (short& sample : block)
                sample = static_cast<short>(8000 * std::sin(2 * kPi * 440 * toneSamples++ / kSampleRate));
            // Encodes whole encoder frames while the audio lags the pictures, keeps the rest.
            if (!audio->enqueue(encoder, block.data(), kCameraBlock, false))
                return 1;
        }
    }
    audio->flush_to_sync(encoder, true);  // what is still buffered, at the end
    encoder.close();  // drains both encoders and writes the trailer
    if (encoder.close_status() != 0) {  // a full disk, for example: the file is not complete
        std::cerr << "could not finish " << argv[1] << "\n";
        return 1;
    }
    std::cout << "wrote " << argv[1] << ": " << kPictures << " pictures " << kWidth << "x" << kHeight
              << " H.264, AAC " << encoder.getAudioSampleRate() << " Hz mono, " << toneSamples
              << " tone samples\n";
    return 0;
}
