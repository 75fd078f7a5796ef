// A decoder's picture as libswscale reads it: its layout (yuvj formats as their plain twin) and the range
// of its samples, from its colour range flag or its yuvj format.

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include "codecs/backends/ffmpeg_ptr.h"
#include "codecs/planes/av_frame_planes.h"

namespace tarn::planes {
namespace {

TEST(AvFramePlanes, SourceOfFrameGivesTheLayoutAndRangeTheDecoderReports)
{
    struct Case {
        AVPixelFormat format;
        AVColorRange flag;
        AVPixelFormat layout;
        ColorRange range;
    };
    const Case cases[] = {
        {AV_PIX_FMT_YUV420P, AVCOL_RANGE_UNSPECIFIED, AV_PIX_FMT_YUV420P, ColorRange::Studio},
        {AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG, AV_PIX_FMT_YUV420P, ColorRange::Studio},
        {AV_PIX_FMT_YUV420P, AVCOL_RANGE_JPEG, AV_PIX_FMT_YUV420P, ColorRange::Full},
        {AV_PIX_FMT_YUVJ420P, AVCOL_RANGE_UNSPECIFIED, AV_PIX_FMT_YUV420P, ColorRange::Full},
        {AV_PIX_FMT_YUVJ422P, AVCOL_RANGE_MPEG, AV_PIX_FMT_YUV422P, ColorRange::Full},  // the format says full
        {AV_PIX_FMT_YUVJ444P, AVCOL_RANGE_JPEG, AV_PIX_FMT_YUV444P, ColorRange::Full},
        {AV_PIX_FMT_GRAY8, AVCOL_RANGE_JPEG, AV_PIX_FMT_GRAY8, ColorRange::Full},
        {AV_PIX_FMT_RGB24, AVCOL_RANGE_JPEG, AV_PIX_FMT_RGB24, ColorRange::Studio},  // RGB has no range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(av_get_pix_fmt_name(c.format));
        tarncodecs::ffmpeg::FramePtr frame(av_frame_alloc());
        ASSERT_TRUE(frame);
        frame->format = c.format;
        frame->width = 9;
        frame->height = 5;
        frame->color_range = c.flag;
        ASSERT_GE(av_frame_get_buffer(frame.get(), 0), 0);
        SwsSource picture;
        ASSERT_TRUE(sourceOfFrame(*frame, c.format, picture));
        EXPECT_EQ(picture.format, c.layout);
        EXPECT_EQ(picture.range, c.range);
        EXPECT_EQ(picture.width, 9);
        EXPECT_EQ(picture.height, 5);
        EXPECT_TRUE(picture.planes[0]);
    }
}

}  // namespace
}  // namespace tarn::planes
