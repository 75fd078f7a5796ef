/*
 * Decodes one file through Decoder. The file becomes a list of units, either one raw wavelet field
 * read whole or the output of readPackets. The image type letter comes from the caller or, failing
 * that, from the stream's codec. Each unit is converted by decoderPayload and fed in turn, and a
 * final flush drains any held frames. A shared take step counts frames, records the first frame's
 * size, sums decoding time and hands each frame to onFrame. Failures come back as one line in
 * DecoderRun.error.
 */
#include "tarn-codecs/decoder_run.h"

#include <fstream>
#include <iterator>
#include <vector>

#include <tarn/decoder.h>

#include "sample-media/sample_media.h"

namespace tarntool {
namespace {

// A wavelet field file is one raw field: no container to demux, the whole file is the payload.
tarnsamples::MediaPackets readRawField(const std::string& path, unsigned char letter)
{
    tarnsamples::MediaPackets media;
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened leaves codecId at 0, which decodeFile reports as unreadable. An
    // empty file still opens and gives one empty packet.
    if (!file)
        return media;
    media.packets.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    media.codecId = -1;  // not an FFmpeg stream, but readable
    media.kind = tarncodecs::codecKindOfLetter(letter);
    return media;
}

}  // namespace

DecoderRun decodeFile(const std::string& path, unsigned char letter, bool useHardware,
                      const std::function<void(const tarn::VideoFrame&)>& onFrame,
                      const std::function<void(size_t, size_t)>& onProgress)
{
    DecoderRun run;
    // Demuxing is skipped only when the given letter's codec kind uses the Wavelet backend.
    const bool rawField = letter && tarncodecs::backendOfCodecKind(tarncodecs::codecKindOfLetter(letter)) == tarncodecs::Wavelet;
    tarnsamples::MediaPackets media = rawField ? readRawField(path, letter) : tarnsamples::readPackets(path);
    if (media.codecId == 0) {
        run.error = "cannot read a video stream";
        return run;
    }
    run.letter = letter ? letter : static_cast<unsigned char>(tarncodecs::letterOfCodecKind(media.kind));
    // A ' ' letter means the stream's kind has no image type, so the caller must name one.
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
        // Only the first frame's duration is added for each call, because frames from one call
        // share that time.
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
    const tarncodecs::CodecKind kind = tarncodecs::codecKindOfLetter(run.letter);
    for (const auto& packet : media.packets) {
        // Packets too long for the int length parameter are skipped and are not counted in units.
        if (packet.size() > size_t(INT32_MAX))
            continue;
        std::vector<uint8_t> payload = tarnsamples::decoderPayload(kind, packet);
        decoder.decode(payload.data(), static_cast<int>(payload.size()), frames, false);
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
