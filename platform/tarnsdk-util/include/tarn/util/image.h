#pragma once

#include <cstdint>

#include <QByteArray>

#include <tarn/util/export.h>

namespace tarn {

/// Versions of the network image header (see ImageHeader).
enum class ImageHeaderVersion : int {
    V2 = 2,  ///< the only version written and read
};

/// A compressed image as it arrives from a camera or recorder: payload, one-letter image type and
/// identity. A value type; copies share the payload bytes (QByteArray implicit sharing).
/// An image is null until a type or a payload has been set. The library reads the fields it needs and
/// never checks them against each other: a decoder takes the payload and the type letter.
/// Plain value; one thread at a time per object, copies may go to other threads.
class TARN_UTIL_EXPORT Image {
public:
    Image() = default;

    /// The payload bytes, owned by the image: valid while the image (or a copy sharing the bytes) lives
    /// unchanged. Never null (an empty payload points at a terminating zero).
    const unsigned char* payloadData() const;
    /// Bytes in the payload.
    unsigned payloadSize() const;
    /// The compressed picture (for H.264 one access unit in Annex B form).
    const QByteArray& payload() const { return m_payload; }
    /// Image type letter naming the codec ('h' H.264, 'f' H.265, 'j' JPEG, ...); 0 when unset.
    unsigned char type() const { return m_type; }
    /// Camera flags; bits 0..2 equal to 2 mark a field (half-height) image.
    unsigned char flags() const { return m_flags; }
    /// Time stamp as the source set it; the library carries it without interpreting it.
    int64_t time() const { return m_time; }
    /// Camera channel number.
    unsigned channel() const { return m_channel; }
    /// Whether the source marked the image as a key frame.
    bool iframe() const { return m_iframe; }
    /// Image id, handed on to the frames decoded from the image.
    uint64_t id() const { return m_id; }
    /// Stream id, handed on to the frames decoded from the image.
    unsigned streamId() const { return m_streamId; }
    /// Host data travelling with the image (copied into decoded frames).
    const QByteArray& attachedData() const { return m_attachedData; }
    /// Size of the whole image as the source counted it; carried, not checked.
    unsigned imageSize() const { return m_imageSize; }
    /// True while neither a type nor a payload has been set.
    bool isNull() const { return m_type == 0 && m_payload.isEmpty(); }

    /// Setters: store the value as given (the payload and attached data are shared, not copied).
    void setPayload(const QByteArray& payload) { m_payload = payload; }
    void setType(unsigned char type) { m_type = type; }           ///< see type()
    void setFlags(unsigned char flags) { m_flags = flags; }       ///< see flags()
    void setTime(int64_t time) { m_time = time; }                 ///< see time()
    void setChannel(unsigned channel) { m_channel = channel; }    ///< see channel()
    void setIFrame(bool iframe) { m_iframe = iframe; }            ///< see iframe()
    void setId(uint64_t id) { m_id = id; }                        ///< see id()
    void setStreamId(unsigned streamId) { m_streamId = streamId; }  ///< see streamId()
    void setAttachedData(const QByteArray& data) { m_attachedData = data; }  ///< see attachedData()
    void setImageSize(unsigned size) { m_imageSize = size; }      ///< see imageSize()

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
///
/// Plain value; one thread at a time per object.
class TARN_UTIL_EXPORT ImageHeader {
public:
    /// Result of loadFromData.
    enum Status : int {
        Ok = 0,
        TooShort = 1,
        BadMagic = 2,
        UnsupportedVersion = 3,
        BadHeaderSize = 4,
        AttachedDataTruncated = 5,
    };
    /// Bytes before the attached data.
    static constexpr int kFixedSize = 48;

    ImageHeader() = default;

    /// Parses a header. Returns Ok (0) and fills every field, or a non-zero Status and leaves the
    /// fields as they were. Never reads past the end of `data`.
    int loadFromData(const QByteArray& data);
    /// Replaces the attached data (the other fields stay).
    void setAttachedData(const QByteArray& data) { m_attachedData = data; }

    /// The fields of the last header loaded (0 / empty before the first successful load); see Image for
    /// their meaning.
    int version() const { return m_version; }
    unsigned char type() const { return m_type; }      ///< image type letter
    unsigned char flags() const { return m_flags; }    ///< camera flags
    bool iframe() const { return m_iframe; }           ///< key frame mark
    unsigned channel() const { return m_channel; }     ///< camera channel
    unsigned streamId() const { return m_streamId; }   ///< stream id
    unsigned payloadSize() const { return m_payloadSize; }  ///< payload bytes announced (the payload is not part of the header)
    unsigned imageSize() const { return m_imageSize; } ///< image size announced
    int64_t time() const { return m_time; }            ///< time stamp
    uint64_t id() const { return m_id; }               ///< image id
    const QByteArray& attachedData() const { return m_attachedData; }  ///< attached data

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
