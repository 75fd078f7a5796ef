// Fuzzes tarn::ImageHeader::loadFromData with arbitrary bytes. A header that parses must survive a round
// trip: an image built from its fields writes a header that parses back to the same fields.

#include <climits>
#include <cstddef>
#include <cstdint>

#include <tarn/util/image.h>

namespace {

bool sameFields(const tarn::ImageHeader& a, const tarn::ImageHeader& b)
{
    return a.version() == b.version() && a.type() == b.type() && a.flags() == b.flags() && a.iframe() == b.iframe() &&
           a.channel() == b.channel() && a.streamId() == b.streamId() && a.imageSize() == b.imageSize() &&
           a.time() == b.time() && a.id() == b.id() && a.attachedData() == b.attachedData();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    // A deep copy, so reading one byte past the input shows under AddressSanitizer.
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    tarn::ImageHeader header;
    if (header.loadFromData(bytes) != 0)
        return 0;

    tarn::Image image;
    image.setType(header.type());
    image.setFlags(header.flags());
    image.setIFrame(header.iframe());
    image.setChannel(header.channel());
    image.setStreamId(header.streamId());
    image.setImageSize(header.imageSize());
    image.setTime(header.time());
    image.setId(header.id());
    image.setAttachedData(header.attachedData());
    QByteArray written;
    image.generateNetworkImageHeader(written);
    tarn::ImageHeader again;
    if (again.loadFromData(written) != 0 || !sameFields(header, again))
        __builtin_trap();
    return 0;
}
