// Fuzzes getImageHeader / getImageSize on a frame whose attached data is the fuzzer's bytes: the record is
// outside input, so every length in it must be checked before use. Every field of the loaded header is
// read so that uninitialised or stray values show under the sanitizers.

#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include <tarn/frame_conversion.h>
#include <tarn/video_frame.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tarn::VideoFrame frame;
    frame.setAttachedData(QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size)));

    tarn::ImageHeader header;
    unsigned int imageSize = 0;
    const bool loaded = tarn::getImageHeader(header, frame, imageSize);
    const unsigned int sizeOnly = tarn::getImageSize(frame);
    unsigned int viaPointer = 0;
    const tarn::ImageHeader copy = tarn::getImageHeader(frame, &viaPointer);

    // The three readings of one record must agree.
    if (viaPointer != sizeOnly || (imageSize != 0 && imageSize != sizeOnly))
        __builtin_trap();
    volatile uint64_t sink = loaded + header.type() + header.flags() + header.channel() + header.streamId() +
                             header.payloadSize() + header.imageSize() + static_cast<uint64_t>(header.time()) +
                             header.id() + copy.id();
    for (char byte : header.attachedData())
        sink = sink + static_cast<unsigned char>(byte);
    (void)sink;
    return 0;
}
