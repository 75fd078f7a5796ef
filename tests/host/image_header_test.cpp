/*
 * Tests tarn::Image and its network header. An image counts as null until it has a type or a
 * payload. generateNetworkImageHeader writes a fixed-size header followed by the attached data,
 * and ImageHeader::loadFromData parses it back, returning 0 on success and a nonzero status
 * otherwise. On truncated input the parser must leave the version and the attached data unset.
 * One-byte changes to single fields must each give their own status.
 */
#include <gtest/gtest.h>

#include <tarn/util/image.h>

namespace {

// Each field gets a value unlike its default (a negative time, a full 64-bit id, attached data
// holding a 0xff byte with an explicit length of 8), so a field that is lost or narrowed shows up
// in the round trip.
tarn::Image sampleImage()
{
    tarn::Image image;
    image.setPayload(QByteArray("payload bytes"));
    image.setType('h');
    image.setFlags(0xA5);
    image.setTime(-1234567890123LL);
    image.setChannel(7);
    image.setIFrame(true);
    image.setId(0x1122334455667788ULL);
    image.setStreamId(3);
    image.setAttachedData(QByteArray("\x01\x02side\xff", 8));
    image.setImageSize(4096);
    return image;
}

TEST(ImageTest, IsNullUntilTypeOrPayloadIsSet)
{
    tarn::Image image;
    EXPECT_TRUE(image.isNull());
    // A channel alone does not make the image non-null.
    image.setChannel(4);
    EXPECT_TRUE(image.isNull());
    tarn::Image typed;
    typed.setType('j');
    EXPECT_FALSE(typed.isNull());
    tarn::Image withPayload;
    withPayload.setPayload(QByteArray("x"));
    EXPECT_FALSE(withPayload.isNull());
    EXPECT_EQ(withPayload.payloadSize(), 1u);
    EXPECT_EQ(withPayload.payloadData()[0], 'x');
}

TEST(ImageHeaderTest, RoundTripKeepsEveryField)
{
    const tarn::Image image = sampleImage();
    QByteArray bytes;
    image.generateNetworkImageHeader(bytes, tarn::ImageHeaderVersion::V2);
    // The generated bytes are the fixed part plus the attached data appended after it, so the size
    // is their sum.
    ASSERT_EQ(bytes.size(), tarn::ImageHeader::kFixedSize + image.attachedData().size());

    tarn::ImageHeader header;
    ASSERT_EQ(header.loadFromData(bytes), 0);
    EXPECT_EQ(header.version(), 2);
    EXPECT_EQ(header.type(), 'h');
    EXPECT_EQ(header.flags(), 0xA5);
    EXPECT_TRUE(header.iframe());
    EXPECT_EQ(header.channel(), 7u);
    EXPECT_EQ(header.streamId(), 3u);
    EXPECT_EQ(header.payloadSize(), image.payloadSize());
    EXPECT_EQ(header.imageSize(), 4096u);
    EXPECT_EQ(header.time(), -1234567890123LL);
    EXPECT_EQ(header.id(), 0x1122334455667788ULL);
    EXPECT_EQ(header.attachedData(), image.attachedData());
}

TEST(ImageHeaderTest, EveryTruncationIsRejectedAndLeavesFieldsAlone)
{
    QByteArray bytes;
    sampleImage().generateNetworkImageHeader(bytes);
    // Every prefix shorter than the whole header, the empty one included, must fail.
    for (int length = 0; length < bytes.size(); ++length) {
        tarn::ImageHeader header;
        // A copy of exactly `length` bytes, so a read past the end shows under AddressSanitizer.
        const QByteArray prefix(bytes.constData(), length);
        EXPECT_NE(header.loadFromData(prefix), 0) << "length " << length;
        EXPECT_EQ(header.version(), 0);
        EXPECT_TRUE(header.attachedData().isEmpty());
    }
}

TEST(ImageHeaderTest, GarbledFieldsAreRejected)
{
    QByteArray valid;
    sampleImage().generateNetworkImageHeader(valid);
    struct Case {
        const char* name;
        int offset;
        char value;
        int status;
    };
    const Case cases[] = {
        {"magic", 0, 'X', tarn::ImageHeader::BadMagic},
        {"version", 4, 3, tarn::ImageHeader::UnsupportedVersion},
        {"header size", 6, 47, tarn::ImageHeader::BadHeaderSize},
        {"attached length beyond the data", 47, 0x7F, tarn::ImageHeader::AttachedDataTruncated},
    };
    // Each case changes one byte of a valid header and expects that byte's own status; the case
    // name says which field the offset falls in.
    for (const Case& c : cases) {
        QByteArray garbled = valid;
        garbled[c.offset] = c.value;
        tarn::ImageHeader header;
        EXPECT_EQ(header.loadFromData(garbled), c.status) << c.name;
    }
}

}  // namespace
