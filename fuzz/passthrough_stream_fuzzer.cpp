// Fuzzes the passthrough path of the encoder: arbitrary packets, read by FFmpeg's parser for the codec,
// get time stamps. Whatever the packets hold, decode times rise, no picture is shown before it is decoded,
// every packet comes out exactly once and only a bounded number wait.
//
// Input: one byte choosing the codec, then packets as a 16-bit little-endian length and that many bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "codecs/encoding/passthrough_stream.h"

namespace {

constexpr AVCodecID kCodecs[] = {AV_CODEC_ID_H264, AV_CODEC_ID_HEVC, AV_CODEC_ID_MPEG4, AV_CODEC_ID_MPEG2VIDEO,
                                 AV_CODEC_ID_MJPEG};

struct Checker {
    int64_t released = 0;
    int64_t lastDts = INT64_MIN;

    void take(tarn::encoding::PassthroughStream& stream)
    {
        while (tarn::encoding::PassthroughPacket packet = stream.next()) {
            if (packet->dts <= lastDts || packet->pts < packet->dts || packet->duration != 1)
                std::abort();
            lastDts = packet->dts;
            ++released;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 20))
        return 0;
    tarn::encoding::PassthroughStream stream(kCodecs[data[0] % (sizeof kCodecs / sizeof kCodecs[0])]);
    Checker checker;
    int64_t added = 0;
    size_t at = 1;
    while (at + 2 <= size && added < 512) {
        size_t length = data[at] | (size_t{data[at + 1]} << 8);
        at += 2;
        if (length > size - at)
            length = size - at;
        if (length == 0)
            continue;
        if (stream.add(data + at, static_cast<int>(length)) != 0)
            std::abort();
        ++added;
        at += length;
        checker.take(stream);
        if (stream.waiting() > tarn::encoding::PresentationClock::kMaxHeld + 1)
            std::abort();
    }
    stream.finish();
    checker.take(stream);
    if (checker.released != added || stream.waiting() != 0)
        std::abort();
    return 0;
}
