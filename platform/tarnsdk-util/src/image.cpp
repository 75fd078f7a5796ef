/*
 * Writes and parses the 48-byte little-endian network image header.
 * Image::generateNetworkImageHeader fills a zeroed block field by field, then appends the attached
 * data. ImageHeader::loadFromData checks length, magic, version, header size and attached-data
 * length before it stores anything, so a failed parse leaves the previous field values in place.
 */
#include <tarn/util/image.h>

#include <cstring>
#include <limits>

namespace tarn {
namespace {

constexpr char kMagic[4] = {'T', 'N', 'I', 'H'};

template <typename T>
void putLE(char* out, T value)
{
    // Byte i holds bits 8i to 8i+7, so uint16_t 0x0102 is written as 02 01. Signed values pass
    // through uint64_t, so int64_t -1 becomes eight 0xFF bytes.
    for (size_t i = 0; i < sizeof(T); ++i)
        out[i] = static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF);
}

template <typename T>
T getLE(const char* in)
{
    uint64_t value = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<uint64_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    return static_cast<T>(value);
}

}  // namespace

const unsigned char* Image::payloadData() const
{
    return reinterpret_cast<const unsigned char*>(m_payload.constData());
}

unsigned Image::payloadSize() const
{
    return static_cast<unsigned>(m_payload.size());
}

void Image::generateNetworkImageHeader(QByteArray& out, ImageHeaderVersion) const
{
    // Zero-initialised, so the reserved byte at offset 11 is written as 0.
    char p[ImageHeader::kFixedSize] = {};
    std::memcpy(p, kMagic, 4);
    putLE<uint16_t>(p + 4, 2);
    putLE<uint16_t>(p + 6, ImageHeader::kFixedSize);
    p[8] = static_cast<char>(m_type);
    p[9] = static_cast<char>(m_flags);
    p[10] = m_iframe ? 1 : 0;
    putLE<uint32_t>(p + 12, m_channel);
    putLE<uint32_t>(p + 16, m_streamId);
    putLE<uint32_t>(p + 20, payloadSize());
    putLE<uint32_t>(p + 24, m_imageSize);
    putLE<int64_t>(p + 28, m_time);
    putLE<uint64_t>(p + 36, m_id);
    putLE<uint32_t>(p + 44, static_cast<uint32_t>(m_attachedData.size()));
    out = QByteArray(p, ImageHeader::kFixedSize);
    out.append(m_attachedData);
}

int ImageHeader::loadFromData(const QByteArray& data)
{
    const qsizetype size = data.size();
    if (size < kFixedSize)
        return TooShort;
    const char* p = data.constData();
    if (std::memcmp(p, kMagic, 4) != 0)
        return BadMagic;
    if (getLE<uint16_t>(p + 4) != 2)
        return UnsupportedVersion;
    if (getLE<uint16_t>(p + 6) != kFixedSize)
        return BadHeaderSize;
    const uint32_t attachedSize = getLE<uint32_t>(p + 44);
    // Compared in 64 bits so no length can wrap; size - kFixedSize is non-negative after the
    // TooShort check.
    if (static_cast<uint64_t>(attachedSize) > static_cast<uint64_t>(size - kFixedSize))
        return AttachedDataTruncated;

    m_version = 2;
    m_type = static_cast<unsigned char>(p[8]);
    m_flags = static_cast<unsigned char>(p[9]);
    m_iframe = p[10] != 0;
    m_channel = getLE<uint32_t>(p + 12);
    m_streamId = getLE<uint32_t>(p + 16);
    m_payloadSize = getLE<uint32_t>(p + 20);
    m_imageSize = getLE<uint32_t>(p + 24);
    m_time = getLE<int64_t>(p + 28);
    m_id = getLE<uint64_t>(p + 36);
    m_attachedData = data.mid(kFixedSize, static_cast<int>(attachedSize));
    return Ok;
}

}  // namespace tarn
