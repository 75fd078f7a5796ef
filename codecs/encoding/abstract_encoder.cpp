#include <tarn/abstract_encoder.h>

extern "C" {
#include <libavutil/error.h>
}

namespace tarn {

AbstractEncoder::~AbstractEncoder() = default;

int AbstractEncoder::getAudioChannels() const
{
    return 1;
}

int AbstractEncoder::close_status() const
{
    return 0;
}

int AbstractEncoder::encode_video_range(unsigned char* y, unsigned char* u, unsigned char* v, unsigned int strideY,
                                        unsigned int strideU, unsigned int strideV, ColorRange range)
{
    // A back end that knows only encode_video takes studio range; a full-range picture would come out with
    // wrong levels, so it is refused rather than encoded.
    if (range != ColorRange::Studio)
        return AVERROR(ENOSYS);
    return encode_video(y, u, v, strideY, strideU, strideV);
}

int AbstractEncoder::compareAudioVideoPTS() const
{
    int seconds = 0;
    int numerator = 0;
    int denominator = 1;
    bool flag = false;
    return compareAudioVideoPTS(seconds, numerator, denominator, flag);
}

int AbstractEncoder::compareAudioVideoPTS(double& difference)
{
    int seconds = 0;
    int numerator = 0;
    int denominator = 1;
    bool flag = false;
    const int order = compareAudioVideoPTS(seconds, numerator, denominator, flag);
    // A back end that reports a zero denominator reports no fraction.
    const double fraction = denominator != 0 ? static_cast<double>(numerator) / denominator : 0.0;
    difference = fraction + seconds;
    return order;
}

}  // namespace tarn
