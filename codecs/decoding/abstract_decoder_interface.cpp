// tarn::AbstractDecoder: the defaults of the host-implementable decoder interface.

#include <tarn/decoder.h>

namespace tarn {

AbstractDecoder::AbstractDecoder() = default;
AbstractDecoder::~AbstractDecoder() = default;

bool AbstractDecoder::decode(unsigned char* /*data*/, int /*size*/, tarn::VideoFrame& /*frame*/, bool /*keyFrame*/)
{
    return false;
}

bool AbstractDecoder::fail() const
{
    return false;
}

bool AbstractDecoder::is_stream_based() const
{
    return true;
}

bool AbstractDecoder::produces_shallow_images() const
{
    return true;
}

}  // namespace tarn
