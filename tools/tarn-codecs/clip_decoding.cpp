/*
 * Times a software CodecDecoder of one kind over a clip's packets. Each packet is copied into an
 * EncodedFrame and decoded, and every picture that comes out is counted, with the first one kept
 * along with its size. After the last packet the decoder is flushed, so pictures held back until
 * the end are counted too. Only the decode and flush calls are timed, not the packet copies.
 */
#include "tarn-codecs/clip_decoding.h"

#include <tarn/util/timers.h>

#include "codecs/backends/codec_decoder.h"

namespace tarntool {

using namespace tarncodecs;

ClipDecoding decodeClip(const tarnsamples::MediaPackets& media, CodecKind kind, bool firstOnly)
{
    ClipDecoding result;
    auto decoder = createCodecDecoder(kind, false);
    auto take = [&result](_private::DecodedFrames frames) {
        for (auto& frame : frames) {
            if (!result.first) {
                result.width = frame->width();
                result.height = frame->height();
                result.first = std::move(frame);
            }
            ++result.frames;
        }
    };
    tarn::ElapsedTimer timer;
    for (const auto& packet : media.packets) {
        auto unit = std::make_unique<EncodedFrame>(Buffer::copyOf(packet.data(), static_cast<uint32_t>(packet.size())),
                                                   kind);
        timer.start();
        auto frames = decoder->decode(std::move(unit));
        result.nanoseconds += timer.elapsedNSecs();
        take(std::move(frames));
        // With firstOnly the function returns before the flush, so frames counts only the pictures
        // that came out up to that point.
        if (firstOnly && result.first)
            return result;
    }
    timer.start();
    auto tail = decoder->flush();
    result.nanoseconds += timer.elapsedNSecs();
    take(std::move(tail));
    return result;
}

}  // namespace tarntool
