#pragma once

#include <cstdint>

#include <QByteArray>

#include <tarn/util/export.h>

namespace tarn {

enum class ImageHeaderVersion : int {
    V2 = 2,  ///< the only version written and read
};

/// A compressed image as it arrives from a camera or recorder: payload, one-letter image type and
/// identity. A value type; copies share the payload bytes (QByteArray implicit sharing).
/// An image is null until a type or a payload has been set.
class TARN_UTIL_EXPORT Image {
public:
    Image() = default;

    const unsigned char* payloadData() const;
    unsigned payloadSize() const;
    const QByteArray& payload() const { return m_payload; }
    unsigned char type() const { return m_type; }
    unsigned char flags() const { return m_flags; }
    int64_t time() const { return m_time; }
    unsigned channel() const { return m_channel; }
    bool iframe() const { return m_iframe; }
    uint64_t id() const { return m_id; }
    unsigned streamId() const { return m_streamId; }
    const QByteArray& attachedData() const { return m_attachedData; }
    unsigned imageSize() const { return m_imageSize; }
    bool isNull() const { return m_type == 0 && m_payload.isEmpty(); }

    void setPayload(const QByteArray& payload) { m_payload = payload; }
    void setType(unsigned char type) { m_type = type; }
    void setFlags(unsigned char flags) { m_flags = flags; }
    void setTime(int64_t time) { m_time = time; }
    void setChannel(unsigned channel) { m_channel = channel; }
    void setIFrame(bool iframe) { m_iframe = iframe; }
    void setId(uint64_t id) { m_id = id; }
    void setStreamId(unsigned streamId) { m_streamId = streamId; }
    void setAttachedData(const QByteArray& data) { m_attachedData = data; }
    void setImageSize(unsigned size) { m_imageSize = size; }

    /// Replaces `out` by the image's network header (layout in ImageHeader). The payload is not
    /// included; the attached data is.
    void generateNetworkImageHeader(QByteArray& out, ImageHeaderVersion version = ImageHeaderVersion::V2) const;

private:
    QByteArray m_payload;
    QByteArray m_attachedData;
    int64_t m_time = 0;
    uint64_t m_id = 0;
    unsigned m_channel = 0;
    unsigned m_streamId = 0;
    unsigned m_imageSize = 0;
    unsigned char m_type = 0;
    unsigned char m_flags = 0;
    bool m_iframe = false;
};

/// The network header of an image. Layout (version 2, all numbers little-endian):
///
/// | offset | size | field                          |
/// |--------|------|--------------------------------|
/// | 0      | 4    | magic "TNIH"                   |
/// | 4      | 2    | version (2)                    |
/// | 6      | 2    | fixed header size (48)         |
/// | 8      | 1    | image type letter              |
/// | 9      | 1    | flags                          |
/// | 10     | 1    | key frame (0 or 1)             |
/// | 11     | 1    | reserved (0)                   |
/// | 12     | 4    | channel                        |
/// | 16     | 4    | stream id                      |
/// | 20     | 4    | payload size                   |
/// | 24     | 4    | image size                     |
/// | 28     | 8    | time stamp                     |
/// | 36     | 8    | image id                       |
/// | 44     | 4    | attached data length n         |
/// | 48     | n    | attached data                  |
class TARN_UTIL_EXPORT ImageHeader {
public:
    enum Status : int {
        Ok = 0,
        TooShort = 1,
        BadMagic = 2,
        UnsupportedVersion = 3,
        BadHeaderSize = 4,
        AttachedDataTruncated = 5,
    };
    static constexpr int kFixedSize = 48;

    ImageHeader() = default;

    /// Parses a header. Returns Ok (0) and fills every field, or a non-zero Status and leaves the
    /// fields as they were. Never reads past the end of `data`.
    int loadFromData(const QByteArray& data);
    void setAttachedData(const QByteArray& data) { m_attachedData = data; }

    int version() const { return m_version; }
    unsigned char type() const { return m_type; }
    unsigned char flags() const { return m_flags; }
    bool iframe() const { return m_iframe; }
    unsigned channel() const { return m_channel; }
    unsigned streamId() const { return m_streamId; }
    unsigned payloadSize() const { return m_payloadSize; }
    unsigned imageSize() const { return m_imageSize; }
    int64_t time() const { return m_time; }
    uint64_t id() const { return m_id; }
    const QByteArray& attachedData() const { return m_attachedData; }

private:
    QByteArray m_attachedData;
    int64_t m_time = 0;
    uint64_t m_id = 0;
    unsigned m_channel = 0;
    unsigned m_streamId = 0;
    unsigned m_payloadSize = 0;
    unsigned m_imageSize = 0;
    int m_version = 0;
    unsigned char m_type = 0;
    unsigned char m_flags = 0;
    bool m_iframe = false;
};

}  // namespace tarn
