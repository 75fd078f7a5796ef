/*
 * Tests convertPicture against libswscale used directly. A 4:2:2 source of random bytes at several
 * odd widths is converted into target planes whose rows are separated by guard bytes and followed
 * by more guard bytes. The test checks that no guard byte changed and that the visible bytes hash
 * the same as a plain sws_scale into rows with plenty of slack. A second test checks that
 * convertPicture returns false for unusable formats and for a zero width. GuardedPlane owns each
 * target buffer and knows which of its bytes are visible.
 */
#include <gtest/gtest.h>

#include <random>

#include "codecs/backends/picture_conversion.h"
#include "common/test_support.h"

namespace {

using namespace tarncodecs;
using tarncodecs::_private::convertPicture;
using tarn::planes::MutablePlaneView;
using tarn::planes::PlaneView;
using tarn::planes::SwsSource;
using tarn::planes::SwsTarget;

// Every byte outside the visible rectangle starts with this value, so any other value there after
// conversion means something wrote past a row's end.
constexpr uint8_t kGuard = 0xA5;
// The 40 guard bytes after each row catch a write beyond rowBytes before it can reach the next
// row.
constexpr int kGap = 40;  // guard bytes between rows

// Holds rows of rowBytes visible bytes at a stride of rowBytes + kGap, plus 64 guard bytes after
// the last row. The whole buffer starts out filled with kGuard.
struct GuardedPlane {
    GuardedPlane(int rowBytes, int rows) : rowBytes(rowBytes), rows(rows), stride(rowBytes + kGap),
        bytes(static_cast<size_t>(stride) * rows + 64, kGuard) {}
    // A byte is visible only when it lies within the first stride * rows bytes and its offset
    // within its row is below rowBytes. For example, with rowBytes 5 and stride 45, index 50 is
    // row 1, column 5, so it must still equal kGuard.
    bool guardsIntact() const
    {
        for (size_t i = 0; i < bytes.size(); ++i) {
            const bool visible = static_cast<int>(i) < stride * rows && static_cast<int>(i % stride) < rowBytes;
            if (!visible && bytes[i] != kGuard)
                return false;
        }
        return true;
    }
    // Joins the visible bytes of each row without the gaps, so the digest can be compared with a
    // reference whose stride differs.
    std::string visibleMd5() const
    {
        std::vector<uint8_t> visible;
        for (int row = 0; row < rows; ++row)
            visible.insert(visible.end(), bytes.begin() + row * stride, bytes.begin() + row * stride + rowBytes);
        return tarn::test::md5Hex(visible.data(), visible.size());
    }
    int rowBytes;
    int rows;
    int stride;
    std::vector<uint8_t> bytes;
};

// Odd widths through real conversions: only the visible bytes of each target row may change, and they
// must equal the scaler's own output written into roomy rows.
TEST(PictureConversionTest, ConversionsWriteExactlyTheVisibleRectangle)
{
    // The fixed seed gives the same source bytes on every run, so a failure repeats.
    std::mt19937 random(7);
    struct Target {
        AVPixelFormat format;
        int planes;
        int bytesPerPixel;
        bool halfHeightChroma;
    };
    // A YUV420P target has three planes, with chroma at half height. A BGR24 target has one packed
    // plane of 3 bytes per pixel.
    const Target targets[] = {{AV_PIX_FMT_YUV420P, 3, 1, true}, {AV_PIX_FMT_BGR24, 1, 3, false}};
    // Odd widths make the chroma width round up (width 5 gives chromaWidth 3) and leave row
    // lengths that are not multiples of vector sizes.
    for (int width : {1, 5, 17, 61, 63}) {
        const int height = 7;
        const int chromaWidth = (width + 1) / 2;
        // 4:2:2 source, tightly packed rows; 64 bytes after the last row, where libswscale's vector loads
        // may read (decoded frames have that room too).
        const size_t tail = 64;
        std::vector<uint8_t> y(static_cast<size_t>(width) * height + tail),
            u(static_cast<size_t>(chromaWidth) * height + tail), v(static_cast<size_t>(chromaWidth) * height + tail);
        for (auto* plane : {&y, &u, &v})
            for (auto& byte : *plane)
                byte = static_cast<uint8_t>(random());
        SwsSource source;
        source.format = AV_PIX_FMT_YUV422P;
        source.width = width;
        source.height = height;
        source.planes[0] = PlaneView::inBuffer(y.data(), static_cast<int64_t>(y.size()), width, width, height);
        source.planes[1] = PlaneView::inBuffer(u.data(), static_cast<int64_t>(u.size()), chromaWidth, chromaWidth, height);
        source.planes[2] = PlaneView::inBuffer(v.data(), static_cast<int64_t>(v.size()), chromaWidth, chromaWidth, height);
        // The same planes in the raw pointer and stride arrays that the reference sws_scale call
        // takes.
        const uint8_t* sourceData[4] = {y.data(), u.data(), v.data(), nullptr};
        const int sourceStride[4] = {width, chromaWidth, chromaWidth, 0};

        for (const Target& t : targets) {
            SCOPED_TRACE(testing::Message() << "width " << width << " format " << t.format);
            std::vector<GuardedPlane> guarded;
            guarded.emplace_back(width * t.bytesPerPixel, height);
            for (int i = 1; i < t.planes; ++i)
                guarded.emplace_back(chromaWidth, t.halfHeightChroma ? (height + 1) / 2 : height);
            SwsTarget target;
            target.format = t.format;
            target.width = width;
            target.height = height;
            for (int i = 0; i < t.planes; ++i) {
                GuardedPlane& plane = guarded[static_cast<size_t>(i)];
                target.planes[i] = MutablePlaneView::inBuffer(plane.bytes.data(), static_cast<int64_t>(plane.bytes.size()),
                                                              plane.stride, plane.rowBytes, plane.rows);
            }
            // Each target gets a fresh cache, so each conversion builds its own context.
            tarn::planes::SwsCache scaler;
            ASSERT_TRUE(convertPicture(scaler, source, target, SWS_BILINEAR));

            // Reference into rows with 256 bytes of slack.
            std::vector<std::vector<uint8_t>> roomy;
            uint8_t* roomyData[4] = {nullptr, nullptr, nullptr, nullptr};
            int roomyStride[4] = {0, 0, 0, 0};
            for (int i = 0; i < t.planes; ++i) {
                // Each reference row gets 256 bytes of slack, and each plane gets one extra row,
                // so the reference output never runs out of room.
                roomyStride[i] = guarded[static_cast<size_t>(i)].rowBytes + 256;
                roomy.emplace_back(static_cast<size_t>(roomyStride[i]) * (height + 1));
            }
            for (int i = 0; i < t.planes; ++i)
                roomyData[i] = roomy[static_cast<size_t>(i)].data();
            // The reference context uses the same formats, sizes and flags but bypasses
            // convertPicture entirely.
            ffmpeg::SwsContextPtr reference(sws_getContext(width, height, AV_PIX_FMT_YUV422P, width, height, t.format,
                                                           SWS_BILINEAR, nullptr, nullptr, nullptr));
            ASSERT_NE(reference, nullptr);
            sws_scale(reference.get(), sourceData, sourceStride, 0, height, roomyData, roomyStride);

            // For each plane, the guard bytes must be untouched and the visible bytes must match
            // the reference rows taken at the reference's own stride.
            for (int i = 0; i < t.planes; ++i) {
                const GuardedPlane& plane = guarded[static_cast<size_t>(i)];
                EXPECT_TRUE(plane.guardsIntact()) << "plane " << i;
                std::vector<uint8_t> visible;
                for (int row = 0; row < plane.rows; ++row)
                    visible.insert(visible.end(), roomy[static_cast<size_t>(i)].begin() + row * roomyStride[i],
                                   roomy[static_cast<size_t>(i)].begin() + row * roomyStride[i] + plane.rowBytes);
                EXPECT_EQ(plane.visibleMd5(), tarn::test::md5Hex(visible.data(), visible.size())) << "plane " << i;
            }
        }
    }
}

// Each call must return false: AV_PIX_FMT_NONE on either side, a CUDA hardware format as the
// source, or a width of 0.
TEST(PictureConversionTest, UnsupportedFormatsAreRejectedBeforeAskingForAContext)
{
    // One 64-byte buffer serves as both source and target plane, 2 bytes wide over 2 rows at
    // stride 8.
    uint8_t pixel[64] = {};
    auto picture = [&](AVPixelFormat format, int width) {
        SwsSource source;
        source.format = format;
        source.width = width;
        source.height = 2;
        source.planes[0] = PlaneView::inBuffer(pixel, sizeof pixel, 8, 2, 2);
        return source;
    };
    auto output = [&](AVPixelFormat format, int width) {
        SwsTarget target;
        target.format = format;
        target.width = width;
        target.height = 2;
        target.planes[0] = MutablePlaneView::inBuffer(pixel, sizeof pixel, 8, 2, 2);
        return target;
    };
    tarn::planes::SwsCache scaler;
    EXPECT_FALSE(convertPicture(scaler, picture(AV_PIX_FMT_NONE, 2), output(AV_PIX_FMT_GRAY8, 2), SWS_BILINEAR));
    EXPECT_FALSE(convertPicture(scaler, picture(AV_PIX_FMT_GRAY8, 2), output(AV_PIX_FMT_NONE, 2), SWS_BILINEAR));
    EXPECT_FALSE(convertPicture(scaler, picture(AV_PIX_FMT_CUDA, 2), output(AV_PIX_FMT_GRAY8, 2), SWS_BILINEAR));
    EXPECT_FALSE(convertPicture(scaler, picture(AV_PIX_FMT_GRAY8, 0), output(AV_PIX_FMT_GRAY8, 0), SWS_BILINEAR));
}

}  // namespace
