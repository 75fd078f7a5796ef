#include <tarn/abstract_encoder.h>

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
