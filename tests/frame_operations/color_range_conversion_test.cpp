// Conversions between frames of different colour range, and between frames and images: the levels follow
// each frame's range (studio: luma 16-235, chroma 16-240; full: 0-255).

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <tarn/ffmpeg_module.h>
#include <tarn/frame_conversion.h>
#include <tarn/scale_context.h>

#include "frame_operations/frame_test_helpers.h"

namespace tarn {
namespace {

using namespace frametest;

struct Levels {
    int y, u, v;
};

VideoFrame flatFrame(int width, int height, ColorRange range, Levels levels)
{
    VideoFrame frame = makeFlatFrame(width, height, F::Format_YUV420P, static_cast<uint8_t>(levels.y),
                                     static_cast<uint8_t>(levels.u), static_cast<uint8_t>(levels.v));
    frame.setColorRange(range);
    return frame;
}

// Every sample of Y, U and V within `tolerance` of the levels.
void expectLevels(const VideoFrame& frame, Levels levels, int tolerance)
{
    ASSERT_TRUE(frame.map());
    const QVideoFrame planes[] = {frame.impl()->qVideoFrameY(), frame.impl()->qVideoFrameU(),
                                  frame.impl()->qVideoFrameV()};
    const int expected[] = {levels.y, levels.u, levels.v};
    for (int p = 0; p < 3; ++p) {
        for (const uint8_t sample : planeSamples(planes[p]))
            EXPECT_NEAR(sample, expected[p], tolerance) << "plane " << p;
    }
    frame.unmap();
}

TEST(ColorRangeConversion, ScalingConvertsLevelsFromTheSourceRangeToTheTargets)
{
    struct Case {
        const char* name;
        ColorRange from;
        Levels in;
        ColorRange to;
        Levels out;
        int tolerance;
    };
    const Case cases[] = {
        {"full white to studio", ColorRange::Full, {255, 255, 0}, ColorRange::Studio, {235, 240, 16}, 1},
        {"full black to studio", ColorRange::Full, {0, 128, 128}, ColorRange::Studio, {16, 128, 128}, 1},
        {"studio white to full", ColorRange::Studio, {235, 240, 16}, ColorRange::Full, {255, 255, 0}, 1},
        {"studio black to full", ColorRange::Studio, {16, 128, 128}, ColorRange::Full, {0, 128, 128}, 1},
        {"full kept", ColorRange::Full, {255, 3, 250}, ColorRange::Full, {255, 3, 250}, 0},
        {"studio kept", ColorRange::Studio, {255, 3, 250}, ColorRange::Studio, {255, 3, 250}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same size (libswscale's unscaled paths) and a reduction (its scaled path).
        for (const QSize size : {QSize(16, 8), QSize(8, 4)}) {
            const VideoFrame source = flatFrame(16, 8, c.from, c.in);
            VideoFrame target = flatFrame(size.width(), size.height(), c.to, {0, 0, 0});
            ASSERT_TRUE(source.scaleTo(target, 0, 0, -1, -1));
            EXPECT_EQ(target.colorRange(), c.to);  // the target keeps its range
            expectLevels(target, c.out, c.tolerance);
        }
    }
}

// A ScaleContext made for one pair of ranges is not reused for another pair of the same geometry.
TEST(ColorRangeConversion, ScaleContextFollowsTheRanges)
{
    ScaleContext context;
    const VideoFrame full = flatFrame(16, 8, ColorRange::Full, {255, 255, 0});
    VideoFrame studio = flatFrame(16, 8, ColorRange::Studio, {0, 0, 0});
    ASSERT_TRUE(full.scaleTo(studio, context, 0, 0, -1, -1));
    expectLevels(studio, {235, 240, 16}, 1);

    const VideoFrame studioSource = flatFrame(16, 8, ColorRange::Studio, {255, 255, 0});
    ASSERT_TRUE(studioSource.scaleTo(studio, context, 0, 0, -1, -1));
    expectLevels(studio, {255, 255, 0}, 0);
}

// Images drawn into frames get the levels of the frame's range; frames rendered to images are read in
// theirs.
TEST(ColorRangeConversion, ImagesAndFramesMeetInTheFramesRange)
{
    struct Case {
        const char* name;
        QRgb colour;
        ColorRange range;
        Levels levels;
    };
    const Case cases[] = {
        {"white, full", qRgb(255, 255, 255), ColorRange::Full, {255, 128, 128}},
        {"white, studio", qRgb(255, 255, 255), ColorRange::Studio, {235, 128, 128}},
        {"black, full", qRgb(0, 0, 0), ColorRange::Full, {0, 128, 128}},
        {"black, studio", qRgb(0, 0, 0), ColorRange::Studio, {16, 128, 128}},
        {"grey, full", qRgb(200, 200, 200), ColorRange::Full, {200, 128, 128}},
        {"grey, studio", qRgb(200, 200, 200), ColorRange::Studio, {188, 128, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(16, 8, QImage::Format_RGB32);
        image.fill(c.colour);

        VideoFrame drawn = flatFrame(16, 8, c.range, {0, 0, 0});
        ASSERT_TRUE(qimage2videoFrame(image, drawn, 0, 0, false, 0, 1));
        expectLevels(drawn, c.levels, 1);
        VideoFrame drawnByModule = flatFrame(16, 8, c.range, {0, 0, 0});
        ASSERT_TRUE(FFmpegModule::qimageToVideoFrame(image, drawnByModule, QPoint(0, 0)));
        expectLevels(drawnByModule, c.levels, 1);
        VideoFrame filled = flatFrame(16, 8, c.range, {0, 0, 0});
        ASSERT_TRUE(filled.map(VideoFrame::ReadWrite));
        filled.fillRgb(c.colour, tarn::Rect{0, 0, 16, 8});
        filled.unmap();
        expectLevels(filled, c.levels, 1);

        const VideoFrame source = flatFrame(16, 8, c.range, c.levels);
        const QImage rendered = source.convertToQImage(F::Format_Invalid, 0, 0, -1, -1, 0, 0, 0, 0, 0, 0);
        QImage viaModule(16, 8, QImage::Format_RGB32);
        ASSERT_TRUE(source.map());
        ASSERT_TRUE(FFmpegModule::videoFrameToQImage(source, viaModule));
        source.unmap();
        for (const QImage& out : {rendered, viaModule}) {
            ASSERT_EQ(out.size(), QSize(16, 8));
            const QColor pixel = out.pixelColor(5, 3);
            EXPECT_NEAR(pixel.red(), qRed(c.colour), 2);
            EXPECT_NEAR(pixel.green(), qGreen(c.colour), 2);
            EXPECT_NEAR(pixel.blue(), qBlue(c.colour), 2);
        }
    }
}

// An overlay in the other range is blended at the target's levels: a studio-range caption (white 235)
// copied into a full-range picture is white there (255), and the overlay itself is left as it was.
TEST(ColorRangeConversion, BlendingTakesTheOverlayToTheTargetsLevels)
{
    struct Case {
        const char* name;
        ColorRange overlayRange;
        Levels overlay;
        ColorRange targetRange;
        Levels blended;
    };
    const Case cases[] = {
        {"studio white into full", ColorRange::Studio, {235, 240, 16}, ColorRange::Full, {255, 255, 0}},
        {"full white into studio", ColorRange::Full, {255, 255, 0}, ColorRange::Studio, {235, 240, 16}},
        {"same range", ColorRange::Full, {255, 255, 0}, ColorRange::Full, {255, 255, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoFrame target = flatFrame(16, 8, c.targetRange, {128, 128, 128});
        VideoFrame overlay = withoutAlpha(flatFrame(16, 8, c.overlayRange, c.overlay));
        overlay.setColorRange(c.overlayRange);  // a frame made from planes is studio until it is told
        ASSERT_TRUE(target.alphaBlending(0, 0, overlay, 255));
        expectLevels(target, c.blended, 0);
        expectLevels(overlay, c.overlay, 0);
    }
}

}  // namespace
}  // namespace tarn
