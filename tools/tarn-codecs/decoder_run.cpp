#include "tarn-codecs/decoder_run.h"

#include <vector>

#include <tarn/decoder.h>

#include "sample-media/sample_media.h"

namespace tarntool {

DecoderRun decodeFile(const std::string& path, unsigned char letter, bool useHardware,
                      const std::function<void(const tarn::VideoFrame&)>& onFrame,
                      const std::function<void(size_t, size_t)>& onProgress)
{
    DecoderRun run;
    tarnsamples::MediaPackets media = tarnsamples::readPackets(path);
    if (media.codecId == 0) {
        run.error = "cannot read a video stream";
        return run;
    }
    run.letter = letter ? letter : static_cast<unsigned char>(tarncodecs::letterOfCodecKind(media.kind));
    if (run.letter == ' ') {
        run.error = "no image type decodes this stream (name one with --type)";
        return run;
    }
    Decoder decoder;
    decoder.useHardwareAcceleration(useHardware);
    if (!decoder.init(run.letter, 0)) {
        run.error = std::string("unknown image type '") + char(run.letter) + "'";
        return run;
    }

    const auto take = [&](std::vector<tarn::VideoFrame>& frames) {
        if (!frames.empty())
            run.decodingNanoSecs += frames.front().decodingDurationNanoSecs();
        for (const tarn::VideoFrame& frame : frames) {
            if (run.frames == 0) {
                run.width = frame.width();
                run.height = frame.height();
            }
            ++run.frames;
            onFrame(frame);
        }
        frames.clear();
    };
    std::vector<tarn::VideoFrame> frames;
    for (auto& packet : media.packets) {
        if (packet.size() > size_t(INT32_MAX))
            continue;
        decoder.decode(packet.data(), static_cast<int>(packet.size()), frames, false);
        take(frames);
        ++run.units;
        if (onProgress)
            onProgress(run.units, media.packets.size());
    }
    decoder.flush(frames);
    take(frames);
    return run;
}

}  // namespace tarntool
