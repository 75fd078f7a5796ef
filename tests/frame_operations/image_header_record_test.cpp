// The attached-data record reader on well-formed, truncated, oversized and garbage records.

#include <gtest/gtest.h>

#include "codecs/frames/image_header_record.h"

namespace tarn::frameops {
namespace {

// Encodes v as four little-endian bytes, lowest first, so le32(1234) gives D2 04 00 00; the
// records' length and size fields are built this way in every case.
QByteArray le32(uint32_t v)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

TEST(ImageHeaderRecord, ReadsEachPartAsFarAsItIsPresent)
{
    // One row per input: the raw record bytes and the five fields readImageHeaderRecord should
    // return. A false "has" flag expects its value to stay empty or zero.
    struct Case {
        const char* name;
        QByteArray data;
        bool hasAttached;
        QByteArray attached;
        bool hasSize;
        uint32_t size;
        QByteArray header;
    };
    // Whatever follows the size counts as the header, so the expected header is exactly these
    // trailing bytes.
    const QByteArray header20(20, 'h');
    // A part is expected only when all of its bytes are present. With n=3 and only "ab" nothing is
    // read, while n=4 over "abcd" yields the attached data but no size. Lengths near 2^32,
    // including one that would be -4 as a signed 32-bit value, are expected to yield nothing.
    const Case cases[] = {
        {"empty", QByteArray(), false, {}, false, 0, {}},
        {"three bytes of length", QByteArray(3, '\0'), false, {}, false, 0, {}},
        {"n=0, nothing else", le32(0), true, {}, false, 0, {}},
        {"n=3, bytes cut short", le32(3) + "ab", false, {}, false, 0, {}},
        {"n=3, size cut short", le32(3) + "abc" + QByteArray(3, '\x01'), true, "abc", false, 0, {}},
        {"n=3, size, no header", le32(3) + "abc" + le32(1234), true, "abc", true, 1234, {}},
        {"n=3, size, header", le32(3) + "abc" + le32(1234) + header20, true, "abc", true, 1234, header20},
        {"n=0, size 0xFFFFFFFF", le32(0) + le32(0xFFFFFFFFu) + "x", true, {}, true, 0xFFFFFFFFu, "x"},
        {"n just past the end", le32(5) + "abcd", false, {}, false, 0, {}},
        {"n exactly to the end", le32(4) + "abcd", true, "abcd", false, 0, {}},
        {"n = 0xFFFFFFFF", le32(0xFFFFFFFFu) + QByteArray(64, 'z'), false, {}, false, 0, {}},
        {"n = 0x80000000", le32(0x80000000u) + QByteArray(64, 'z'), false, {}, false, 0, {}},
        {"n = 0xFFFFFFFC (wraps to -4 in 32 bits)", le32(0xFFFFFFFCu) + QByteArray(8, 'z'), false, {}, false, 0, {}},
    };
    // Each expectation streams the case name, so a failure names the record that caused it.
    for (const Case& c : cases) {
        const ImageHeaderRecord record = readImageHeaderRecord(c.data);
        EXPECT_EQ(record.hasAttachedData, c.hasAttached) << c.name;
        EXPECT_EQ(record.attachedData, c.attached) << c.name;
        EXPECT_EQ(record.hasImageSize, c.hasSize) << c.name;
        EXPECT_EQ(record.imageSize, c.size) << c.name;
        EXPECT_EQ(record.header, c.header) << c.name;
    }
}

}  // namespace
}  // namespace tarn::frameops
