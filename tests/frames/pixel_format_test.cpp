/*
 * Checks the static format helpers that VideoFrame and VideoFrameQt both provide. These include
 * format names, numeric agreement with QVideoFrame's formats, and chroma plane sizes and
 * positions, and the two classes must agree on every value tested. Chroma sizes are (n + 1) / 2
 * along a decimated axis, computed without overflow at INT_MAX. Positions use n / 2, truncated
 * toward zero. planeUVGeometry rewrites a luma plane description into a chroma one, but only for
 * 4:2:0.
 */
#include <tarn/video_frame.h>
#include <tarn/video_frame_qt.h>

#include <gtest/gtest.h>

#include <climits>

namespace tarn {
namespace {

using F = PixelFormats;

// Values between the registered ones (8, 30, 999, 1003) and negative values get the fallback name.
// Formats from Format_User upward keep their own names.
TEST(PixelFormatName, NamesEveryRegisteredValueAndRejectsTheRest)
{
    const struct {
        int value;
        const char* name;
    } cases[] = {
        {0, "Format_Invalid"},         {1, "Format_ARGB32"},   {7, "Format_ARGB8565_Premultiplied"},
        {8, "Unregistred format"},     {9, "Format_BGRA32_Premultiplied"},
        {18, "Format_YUV420P"},        {28, "Format_Y8"},      {29, "Format_Y16"},
        {30, "Unregistred format"},    {999, "Unregistred format"},
        {1000, "Format_User"},         {1001, "Format_YUV422P"}, {1002, "Format_YUV444P"},
        {1003, "Unregistred format"},  {-1, "Unregistred format"},
    };
    for (const auto& c : cases) {
        const auto format = static_cast<TarnPixelFormat>(c.value);
        EXPECT_EQ(VideoFrame::pixelFormatName(format).toStdString(), c.name) << c.value;
        // Both classes must return the same name for every value, registered or not.
        EXPECT_EQ(VideoFrameQt::pixelFormatName(format), VideoFrame::pixelFormatName(format));
    }
}

// Each format listed here has the same integer as QVideoFrame's format of that name, including
// Format_User.
TEST(PixelFormatNumbers, SharedValuesEqualQtPixelFormats)
{
    EXPECT_EQ(int(F::Format_YUV420P), int(QVideoFrame::Format_YUV420P));
    EXPECT_EQ(int(F::Format_Y8), int(QVideoFrame::Format_Y8));
    EXPECT_EQ(int(F::Format_RGB32), int(QVideoFrame::Format_RGB32));
    EXPECT_EQ(int(F::Format_User), int(QVideoFrame::Format_User));
    EXPECT_EQ(int(F::Format_IMC4), int(QVideoFrame::Format_IMC4));
}

// For a 5x3 frame, 4:2:0 gives (5 + 1) / 2 by (3 + 1) / 2 = 3x2, 4:2:2 halves only the width, and
// 4:4:4 and RGB32 keep the size.
TEST(PlaneGeometry, ChromaSizesRoundUpPositionsRoundDown)
{
    const struct {
        TarnPixelFormat format;
        QSize expected;
        int hDecimation, vDecimation;
    } cases[] = {
        {F::Format_YUV420P, QSize(3, 2), 2, 2},
        {F::Format_YUV422P, QSize(3, 3), 2, 1},
        {F::Format_YUV444P, QSize(5, 3), 1, 1},
        {F::Format_RGB32, QSize(5, 3), 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VideoFrameQt::planeUVSize(QSize(5, 3), c.format), c.expected) << c.format;
        EXPECT_EQ(VideoFrame::planeUVSize(QSize(5, 3), c.format), c.expected) << c.format;
        EXPECT_EQ(VideoFrameQt::horizontalDecimationUV(c.format), c.hDecimation);
        EXPECT_EQ(VideoFrameQt::verticalDecimationUV(c.format), c.vDecimation);
    }
    // In 4:2:2, x = 5 maps to 2 while y is unchanged. In 4:2:0, -3 maps to -1 because the division
    // truncates toward zero.
    EXPECT_EQ(VideoFrameQt::xPosPlaneUV(F::Format_YUV422P, 5), 2);
    EXPECT_EQ(VideoFrameQt::yPosPlaneUV(F::Format_YUV422P, 5), 5);
    EXPECT_EQ(VideoFrameQt::yPosPlaneUV(F::Format_YUV420P, 5), 2);
    EXPECT_EQ(VideoFrameQt::xPosPlaneUV(F::Format_YUV420P, -3), -1);
    EXPECT_EQ(VideoFrameQt::planeUVWidth(F::Format_YUV420P, 1), 1);
    EXPECT_EQ(VideoFrameQt::planeUVHeight(F::Format_YUV422P, 7), 7);
}

// For 4:2:0, the luma description becomes a Y8 chroma plane with each value truncated: 5x3 becomes
// 2x1, 1001 bytes become 250, and a line of 7 becomes 3. For 4:2:2, the function returns false and
// leaves every argument alone.
TEST(PlaneGeometry, UvGeometryReducesOnlyYuv420)
{
    int bytes = 1001, bytesPerLine = 7;
    QSize size(5, 3);
    TarnPixelFormat format = F::Format_YUV420P;
    EXPECT_TRUE(VideoFrameQt::planeUVGeometry(bytes, size, bytesPerLine, format));
    EXPECT_EQ(bytes, 250);
    EXPECT_EQ(size, QSize(2, 1));
    EXPECT_EQ(bytesPerLine, 3);
    EXPECT_EQ(format, F::Format_Y8);

    int width = 5, height = 3;
    bytes = 1001;
    bytesPerLine = 7;
    format = F::Format_YUV422P;
    EXPECT_FALSE(VideoFrame::planeUVGeometry(bytes, width, height, bytesPerLine, format));
    EXPECT_EQ(bytes, 1001);
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(bytesPerLine, 7);
    EXPECT_EQ(format, F::Format_YUV422P);

    format = F::Format_YUV420P;
    EXPECT_TRUE(VideoFrame::planeUVGeometry(bytes, width, height, bytesPerLine, format));
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 1);
}

// The member forms use the frame's own format. A null VideoFrame returns 0 for any position.
TEST(PlaneGeometry, MemberFormsUseTheStoredPlanarFormat)
{
    VideoFrameQt frame(6, 4, F::Format_YUV422P, BufferProperties());
    EXPECT_EQ(frame.xPosPlaneUV(5), 2);
    EXPECT_EQ(frame.yPosPlaneUV(5), 5);

    VideoFrame handle(6, 4, F::Format_YUV420P, BufferProperties());
    EXPECT_EQ(handle.xPosPlaneUV(5), 2);
    EXPECT_EQ(handle.yPosPlaneUV(5), 2);
    EXPECT_EQ(VideoFrame().xPosPlaneUV(5), 0);
    EXPECT_EQ(VideoFrame().yPosPlaneUV(-7), 0);
}

TEST(PlaneGeometry, ExtremeSizesAndPositionsAreExact)
{
    // The rounding of (n + 1) / 2 must not overflow at the ends of int (UBSan checks the arithmetic).
    EXPECT_EQ(VideoFrameQt::planeUVSize(QSize(INT_MAX, INT_MAX), F::Format_YUV420P), QSize(1 << 30, 1 << 30));
    EXPECT_EQ(VideoFrame::planeUVSize(QSize(INT_MAX, INT_MAX), F::Format_YUV422P), QSize(1 << 30, INT_MAX));
    EXPECT_EQ(VideoFrameQt::planeUVWidth(F::Format_YUV420P, INT_MIN), (INT_MIN + 1) / 2);
    EXPECT_EQ(VideoFrameQt::planeUVHeight(F::Format_YUV420P, -4), -1);
    EXPECT_EQ(VideoFrameQt::xPosPlaneUV(F::Format_YUV420P, INT_MIN), INT_MIN / 2);
    EXPECT_EQ(VideoFrameQt::yPosPlaneUV(F::Format_YUV420P, INT_MAX), INT_MAX / 2);

    // A frame too large to allocate is made with planes that cannot be mapped.
    VideoFrame huge(INT_MAX, 1, F::Format_YUV420P, defaultBufferProperties);
    // The chroma width is still computed from the requested size, (INT_MAX + 1) / 2 = 1 << 30,
    // even though the planes could not be allocated.
    EXPECT_EQ(huge.widthU(), 1 << 30);
    EXPECT_FALSE(huge.map(VideoFrame::ReadOnly));
}

}  // namespace
}  // namespace tarn
