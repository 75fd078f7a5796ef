// getImageHeader and getImageSize on the record the decoder worker attaches, and on damaged records.
// Run under ASan too: a read outside the attached data fails there.

#include <gtest/gtest.h>

#include <tarn/frame_conversion.h>

#include "frame_operations/frame_test_helpers.h"

namespace tarn {
namespace {

// Same little-endian encoding as the record reader's test: le32(3) is 03 00 00 00.
QByteArray le32(uint32_t v)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

// The record as the worker writes it: n, the image's attached data, the payload size, the header.
QByteArray recordOf(const tarn::Image& image)
{
    QByteArray header;
    // Fills header with the image's V2 network header; these bytes are the last part of the
    // record.
    image.generateNetworkImageHeader(header, tarn::ImageHeaderVersion::V2);
    // Layout: le32(n), the n attached bytes, le32(payload size), then the header. The attached
    // data appears twice, once in the record and once inside the header.
    return le32(static_cast<uint32_t>(image.attachedData().size())) + image.attachedData() +
           le32(image.payloadSize()) + header;
}

VideoFrame frameWith(const QByteArray& attached)
{
    VideoFrame frame;
    // getImageHeader and getImageSize read the record from the frame's attached data.
    frame.setAttachedData(attached);
    return frame;
}

TEST(ImageHeader, RecordOfADecodedImageGivesItsHeaderAndSize)
{
    tarn::Image image;
    image.setType('h');
    // An id wider than 32 bits and a negative time check that these fields survive the round trip
    // whole.
    image.setId(0x1122334455ull);
    image.setChannel(7);
    image.setTime(-5);
    image.setAttachedData("abc");
    image.setPayload(QByteArray(1234, 'p'));
    const VideoFrame frame = frameWith(recordOf(image));

    tarn::ImageHeader header;
    unsigned int size = 0;
    // ASSERT stops the test here, so the header fields are never compared when loading failed.
    ASSERT_TRUE(getImageHeader(header, frame, size));
    EXPECT_EQ(size, 1234u);
    EXPECT_EQ(header.type(), 'h');
    EXPECT_EQ(header.id(), 0x1122334455ull);
    EXPECT_EQ(header.channel(), 7u);
    EXPECT_EQ(header.time(), -5);
    EXPECT_EQ(header.attachedData(), QByteArray("abc"));
    EXPECT_EQ(getImageSize(frame), 1234u);

    unsigned int viaPointer = 0;
    // The pointer overload returns the header and writes the size through the pointer.
    EXPECT_EQ(getImageHeader(frame, &viaPointer).id(), 0x1122334455ull);
    EXPECT_EQ(viaPointer, 1234u);
    EXPECT_EQ(getImageHeader(frame).type(), 'h');
}

TEST(ImageHeader, TruncatedOversizedAndGarbageRecords)
{
    tarn::Image image;
    image.setType('j');
    image.setPayload(QByteArray(10, 'p'));
    // A complete length, attached data and size with no header after it; cases append different
    // header bytes to it.
    QByteArray good = le32(3) + "abc" + le32(1234);
    QByteArray header;
    image.generateNetworkImageHeader(header, tarn::ImageHeaderVersion::V2);
    struct Case {
        const char* name;
        QByteArray data;
        bool headerLoads;
        unsigned int size;
    };
    // The size is expected whenever the length, attached data and size are whole, even if the
    // header after them fails to load. Any earlier break expects 0.
    const Case cases[] = {
        {"empty", QByteArray(), false, 0},
        {"length cut short", QByteArray("\x03\x00", 2), false, 0},
        {"attached data cut short", le32(3) + "ab", false, 0},
        {"n = 3, size 1234, nothing after", good, false, 1234},
        {"size cut short", le32(3) + "abc" + QByteArray("\xD2\x04", 2), false, 0},
        {"20 bytes that are no header", good + QByteArray(20, 'h'), false, 1234},
        {"header cut short", good + header.left(47), false, 1234},
        {"whole header", good + header, true, 1234},
        {"n far beyond the data", le32(0x7FFFFFF0u) + header, false, 0},
        {"n = 0xFFFFFFFF", le32(0xFFFFFFFFu) + header, false, 0},
        {"garbage", QByteArray("\xFF\xFF\xFF\x0F garbage garbage garbage"), false, 0},
    };
    for (const Case& c : cases) {
        const VideoFrame frame = frameWith(c.data);
        tarn::ImageHeader loaded;
        unsigned int size = 0;
        EXPECT_EQ(getImageHeader(loaded, frame, size), c.headerLoads) << c.name;
        EXPECT_EQ(size, c.size) << c.name;
        EXPECT_EQ(getImageSize(frame), c.size) << c.name;
        // Starting at 99 shows the pointer overload writes 0 on failure instead of leaving the
        // value.
        unsigned int viaPointer = 99;
        getImageHeader(frame, &viaPointer);
        EXPECT_EQ(viaPointer, c.size) << c.name;
    }
    EXPECT_EQ(getImageSize(VideoFrame()), 0u);
    unsigned int untouched = 5;
    tarn::ImageHeader header2;
    // With a default frame, the reference overload returns false and leaves the caller's size
    // unchanged at 5.
    EXPECT_FALSE(getImageHeader(header2, VideoFrame(), untouched));
    EXPECT_EQ(untouched, 5u);
}

}  // namespace
}  // namespace tarn
