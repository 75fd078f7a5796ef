/*
 * Parses the record field by field with a running position and stops at the first field whose
 * bytes are not all there, so the result holds exactly the prefix that was read.
 */
#include "codecs/frames/image_header_record.h"

namespace tarn::frameops {
namespace {

// Least significant byte first; each char is cast to unsigned char before widening, so a byte with
// its top bit set is not sign-extended.
uint32_t readLE32(const char* p)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(p[0])) |
           static_cast<uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(p[2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(p[3])) << 24;
}

}  // namespace

ImageHeaderRecord readImageHeaderRecord(const QByteArray& data)
{
    ImageHeaderRecord record;
    const uint64_t total = static_cast<uint64_t>(data.size());
    const char* bytes = data.constData();
    uint64_t position = 0;

    if (total - position < 4)
        return record;
    const uint32_t attachedLength = readLE32(bytes + position);
    position += 4;
    // Compared in 64 bits: a length near 2^32 must not wrap around.
    if (total - position < attachedLength)
        return record;
    record.hasAttachedData = true;
    record.attachedData = QByteArray(bytes + position, static_cast<int>(attachedLength));
    position += attachedLength;

    if (total - position < 4)
        return record;
    record.hasImageSize = true;
    record.imageSize = readLE32(bytes + position);
    position += 4;

    // Whatever follows the image size is the header; with exactly 8 + n bytes it is empty.
    record.header = QByteArray(bytes + position, static_cast<int>(total - position));
    return record;
}

}  // namespace tarn::frameops
