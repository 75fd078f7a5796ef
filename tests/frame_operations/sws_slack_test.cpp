// libswscale writes past the requested width when it converts; the helper must keep every byte outside
// the target rectangle untouched, whatever the width, and give the same pixels as a padded conversion.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "codecs/backends/ffmpeg_ptr.h"
#include "codecs/frames/sws_slack.h"

namespace tarn::frameops {
namespace {

// Holds a w x h 4:2:0 picture in three packed vectors, with each chroma dimension rounded up. For
// example, w = 17 and h = 5 give 9 x 3 = 27 chroma bytes before the tail. planes and strides stay
// zero until fill() is called.
struct Yuv420Source {
    static constexpr int kTail = 64;
    // Each plane keeps 64 bytes after its last row: libswscale's vector loads read past a row's end.
    Yuv420Source(int w, int h)
        : width(w), height(h), y(w * h + kTail), u(((w + 1) / 2) * ((h + 1) / 2) + kTail), v(u.size())
    {
        // The bytes step by a non-trivial amount, so a row or column written in the wrong place
        // changes the output compared below.
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = static_cast<uint8_t>(i * 13 + 7);
        for (size_t i = 0; i < u.size(); ++i) {
            u[i] = static_cast<uint8_t>(i * 5 + 60);
            v[i] = static_cast<uint8_t>(200 - i * 3);
        }
    }
    const uint8_t* planes[4] = {};
    int strides[4] = {};
    void fill()
    {
        planes[0] = y.data();
        planes[1] = u.data();
        planes[2] = v.data();
        strides[0] = width;
        // The chroma stride is the rounded-up half width, which matches the packed chroma size
        // allocated in the constructor.
        strides[1] = strides[2] = (width + 1) / 2;
    }
    int width, height;
    // The constructor's v(u.size()) relies on u being declared before v, because members are
    // initialised in declaration order.
    std::vector<uint8_t> y, u, v;
};

// For each odd width, a YUV420P to BGRA conversion through scaleWithRowSlack into rows of exactly
// 4 * width bytes must keep 64 guard bytes untouched on each side. It must also give the same rows
// as sws_scale writing into a padded buffer.
TEST(SwsRowSlack, OddWidthsIntoTightTargetsKeepGuardBytesAndMatchAPaddedConversion)
{
    const uint8_t guard = 0xA5;
    for (int width : {1, 3, 17, 31, 33, 61}) {
        const int height = 5;
        Yuv420Source source(width, height);
        source.fill();
        tarncodecs::ffmpeg::SwsContextPtr context(sws_getContext(width, height, AV_PIX_FMT_YUV420P, width, height,
                                                                 AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                                                 nullptr));
        ASSERT_TRUE(context);

        // Reference: a generously padded buffer written directly.
        const int paddedLine = paddedStride(width, 4);
        std::vector<uint8_t> padded(static_cast<size_t>(paddedLine) * height + 256);
        uint8_t* out[4] = {padded.data()};
        int outStride[4] = {paddedLine};
        ASSERT_GT(sws_scale(context.get(), source.planes, source.strides, 0, height, out, outStride), 0);

        // Tight: exactly 4 * width bytes per row, guard bytes before and after.
        const int line = 4 * width;
        std::vector<uint8_t> tight(static_cast<size_t>(line) * height + 128, guard);
        SwsTargetPlane target[4];
        // Starting 64 bytes into the vector leaves 64 guard bytes before the plane, and the 128
        // extra bytes leave 64 after it.
        target[0].data = tight.data() + 64;
        target[0].stride = line;
        // writableBytes tells the helper exactly how much it may touch. Width 17 gives 68 * 5 =
        // 340 bytes.
        target[0].writableBytes = static_cast<int64_t>(line) * height;
        ASSERT_TRUE(scaleWithRowSlack(context.get(), source.planes, source.strides, height, AV_PIX_FMT_BGRA, width,
                                      height, target));
        for (int i = 0; i < 64; ++i) {
            ASSERT_EQ(tight[i], guard) << "before, width " << width;
            ASSERT_EQ(tight[tight.size() - 1 - i], guard) << "after, width " << width;
        }
        for (int row = 0; row < height; ++row)
            ASSERT_EQ(0, std::memcmp(target[0].data + row * line, padded.data() + row * paddedLine, line))
                << "row " << row << " width " << width;
    }
}

TEST(SwsRowSlack, RectangleInsideLargerPlanesLeavesTheSurroundingPixels)
{
    // Odd-sized conversions (halving the height) into a 4:2:0 picture, in the middle and in the
    // bottom-right corner, where an overshoot would run past the end of the planes (guard tails).
    const int frameWidth = 64, frameHeight = 16, guardTail = 128;
    struct Case {
        int x, y, w, h;
    };
    // Case {63, 15, 1, 1} is the frame's last pixel, and {61, 13, 3, 3} reaches the bottom-right
    // corner. Case {10, 4, 1, 3} is one column wide.
    for (const Case& c : {Case{10, 4, 21, 7}, Case{63, 15, 1, 1}, Case{61, 13, 3, 3}, Case{10, 4, 1, 3}}) {
        // The source is twice the rectangle's height, so the context halves it vertically.
        Yuv420Source source(c.w, c.h * 2);
        source.fill();
        tarncodecs::ffmpeg::SwsContextPtr context(sws_getContext(c.w, c.h * 2, AV_PIX_FMT_YUV420P, c.w, c.h,
                                                                 AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                                                                 nullptr, nullptr));
        ASSERT_TRUE(context);
        const int chromaStride = frameWidth / 2, chromaRows = frameHeight / 2;
        std::vector<uint8_t> luma(frameWidth * frameHeight + guardTail, 1);
        std::vector<uint8_t> cb(chromaStride * chromaRows + guardTail, 2), cr(chromaStride * chromaRows + guardTail, 3);
        SwsTargetPlane target[4];
        // Each plane pointer starts at the rectangle's top-left with the whole frame's stride. The
        // helper therefore writes w bytes inside a 64-byte row, and its neighbours must survive.
        target[0] = {luma.data() + c.y * frameWidth + c.x, frameWidth, -1};
        // Chroma starts at half the luma coordinates, truncated. For example, x = 61 and y = 13
        // give column 30, row 6.
        target[1] = {cb.data() + (c.y / 2) * chromaStride + c.x / 2, chromaStride, -1};
        target[2] = {cr.data() + (c.y / 2) * chromaStride + c.x / 2, chromaStride, -1};
        ASSERT_TRUE(scaleWithRowSlack(context.get(), source.planes, source.strides, c.h * 2, AV_PIX_FMT_YUV420P,
                                      c.w, c.h, target));
        // Indices in the guard tail give rows at or past frameHeight, which are never inside the
        // rectangle, so the tail must keep its fill value too.
        for (size_t i = 0; i < luma.size(); ++i) {
            const int row = static_cast<int>(i) / frameWidth, col = static_cast<int>(i) % frameWidth;
            const bool inside = col >= c.x && col < c.x + c.w && row >= c.y && row < c.y + c.h;
            if (!inside) {
                ASSERT_EQ(luma[i], 1) << "luma byte " << i << " rectangle width " << c.w;
            }
        }
        // The chroma extent rounds up. For example, w = 3 at x = 61 covers chroma columns 30 and
        // 31, the last two of the 32-wide chroma row.
        const int chromaW = (c.w + 1) / 2, chromaH = (c.h + 1) / 2;
        for (size_t i = 0; i < cb.size(); ++i) {
            const int row = static_cast<int>(i) / chromaStride, col = static_cast<int>(i) % chromaStride;
            const bool inside = col >= c.x / 2 && col < c.x / 2 + chromaW && row >= c.y / 2 && row < c.y / 2 + chromaH;
            if (!inside) {
                ASSERT_EQ(cb[i], 2) << "U byte " << i << " rectangle width " << c.w;
                ASSERT_EQ(cr[i], 3) << "V byte " << i << " rectangle width " << c.w;
            }
        }
    }
}

// swsCanRead and swsCanWrite both reject AV_PIX_FMT_NONE, and swsCanRead also rejects
// AV_PIX_FMT_NB. scaleWithRowSlack returns false for a null context.
TEST(SwsRowSlack, RefusesUnknownFormatsAndMissingPlanes)
{
    EXPECT_FALSE(swsCanRead(AV_PIX_FMT_NONE));
    EXPECT_FALSE(swsCanWrite(AV_PIX_FMT_NONE));
    EXPECT_FALSE(swsCanRead(AV_PIX_FMT_NB));
    EXPECT_TRUE(swsCanRead(AV_PIX_FMT_YUV420P));
    EXPECT_TRUE(swsCanWrite(AV_PIX_FMT_BGRA));
    const uint8_t* src[4] = {};
    const int strides[4] = {};
    SwsTargetPlane target[4];
    EXPECT_FALSE(scaleWithRowSlack(nullptr, src, strides, 1, AV_PIX_FMT_BGRA, 1, 1, target));
}

}  // namespace
}  // namespace tarn::frameops
