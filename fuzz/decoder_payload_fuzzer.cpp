// Fuzzes Decoder with one payload: the first byte is the image type letter, the rest the payload. Every
// output sample is read so that uninitialised or out-of-bounds plane memory shows under the sanitizers.

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include <tarn/decoder.h>
#include <tarn/util/log.h>

namespace {

volatile unsigned gSink;

void touchPlane(const uchar* (*line)(const tarn::VideoFrame&, int), const tarn::VideoFrame& frame, int width,
                int height)
{
    unsigned sum = 0;
    for (int row = 0; row < height; ++row) {
        const uchar* p = line(frame, row);
        for (int col = 0; col < width; ++col)
            sum += p[col];
    }
    gSink = gSink + sum;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    av_log_set_level(AV_LOG_QUIET);
    tarn::tlog::LogManager::instance()->setSink([](const tarn::tlog::LogItem&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    Decoder decoder;
    if (!decoder.init(data[0], 0))
        return 0;
    // A copy of its own, so that a write into the payload shows as a difference a sanitizer can see.
    std::vector<uint8_t> payload(data + 1, data + size);
    std::vector<tarn::VideoFrame> frames;
    decoder.decode(payload.empty() ? nullptr : payload.data(), static_cast<int>(payload.size()), frames, true);
    decoder.flush(frames);
    for (const tarn::VideoFrame& frame : frames) {
        if (!frame.map())
            continue;
        touchPlane([](const tarn::VideoFrame& f, int y) -> const uchar* { return f.lineY(y); }, frame, frame.widthY(),
                   frame.heightY());
        touchPlane([](const tarn::VideoFrame& f, int y) -> const uchar* { return f.lineU(y); }, frame, frame.widthU(),
                   frame.heightU());
        touchPlane([](const tarn::VideoFrame& f, int y) -> const uchar* { return f.lineV(y); }, frame, frame.widthV(),
                   frame.heightV());
        frame.unmap();
    }
    return 0;
}
