/*
 * Builds the side-data record stamped onto decoded frames and decides whether an image holds a
 * single field.
 */
#include "codecs/decoding/image_stamps.h"

#include <cstdint>

namespace tarn::decoding {
namespace {

void appendLittleEndian32(QByteArray& out, uint32_t value)
{
    // Low byte first, whatever the host byte order: 0x01020304 is written as 04 03 02 01.
    const char bytes[4] = {static_cast<char>(value & 0xff), static_cast<char>((value >> 8) & 0xff),
                           static_cast<char>((value >> 16) & 0xff), static_cast<char>((value >> 24) & 0xff)};
    out.append(bytes, 4);
}

}  // namespace

QByteArray makeAttachedDataRecord(const Image& image)
{
    QByteArray header;
    image.generateNetworkImageHeader(header, ImageHeaderVersion::V2);

    const QByteArray& attached = image.attachedData();
    QByteArray record;
    // The eight bytes are for the two length words. For example, 10 attached bytes and a 40-byte
    // header reserve 58 bytes.
    record.reserve(8 + attached.size() + header.size());
    appendLittleEndian32(record, static_cast<uint32_t>(attached.size()));
    record.append(attached);
    appendLittleEndian32(record, image.payloadSize());
    record.append(header);
    return record;
}

bool isFieldImage(const Image& image)
{
    const unsigned char type = image.type();
    // Flags 0x0A have low bits 2, so the image is a field; 0x0B gives 3, so it is not.
    return type != 'a' && type != 'n' && type != 'p' && (image.flags() & 7) == 2;
}

}  // namespace tarn::decoding
