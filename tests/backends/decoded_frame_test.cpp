/*
 * Tests the planes DecodedFrame allocates for each pixel format, and the states of default,
 * moved-from and plane-supplied frames. Every frame keeps four plane slots, empty ones included,
 * so callers can index planes 0 to 3 without checking.
 */
#include <gtest/gtest.h>

#include <tarn/codec_types.h>

namespace {

using namespace tarncodecs;

struct PlaneShape {
    uint32_t stride;
    uint32_t rows;
};

// For a 5 x 3 frame, YUV420P chroma rounds up to 3 x 2, while YUV422P keeps full height at 3 x 3.
// Packed formats use one plane of 3 or 4 bytes per pixel. Formats without an entry allocate
// nothing yet still count as valid.
TEST(DecodedFrameTest, AllocationTable)
{
    struct Case {
        DecodedPixelFormat format;
        PlaneShape planes[4];
    };
    const Case cases[] = {
        {PixelYUV420P, {{5, 3}, {3, 2}, {3, 2}, {0, 0}}},
        {PixelYUV422P, {{5, 3}, {3, 3}, {3, 3}, {0, 0}}},
        {PixelRGB24, {{15, 3}, {0, 0}, {0, 0}, {0, 0}}},
        {PixelBGR24, {{15, 3}, {0, 0}, {0, 0}, {0, 0}}},
        {PixelRGBA, {{20, 3}, {0, 0}, {0, 0}, {0, 0}}},
        {PixelNone, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {PixelConvertedOnly36, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {PixelConvertedOnly121, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {PixelNV12, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        const DecodedFrame frame(5, 3, c.format);
        EXPECT_TRUE(frame.isValid());
        EXPECT_EQ(frame.width(), 5u);
        EXPECT_EQ(frame.height(), 3u);
        EXPECT_EQ(frame.pixelFormat(), c.format);
        for (int i = 0; i < 4; ++i) {
            const Plane& plane = frame.plane(i);
            const uint32_t bytes = c.planes[i].stride * c.planes[i].rows;
            EXPECT_EQ(plane.stride, c.planes[i].stride) << "format " << c.format << " plane " << i;
            EXPECT_EQ(plane.data->size(), bytes) << "format " << c.format << " plane " << i;
            // Capacity adds a tenth rounded down, so the 15-byte RGB24 plane gets 16.
            EXPECT_EQ(plane.data->capacity(), bytes + static_cast<uint32_t>(bytes * 0.1));
            EXPECT_EQ(plane.data->data() != nullptr, bytes > 0);
        }
    }
}

TEST(DecodedFrameTest, DefaultIsInvalidAndMovingLeavesAnInvalidFrame)
{
    const DecodedFrame none;
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.pixelFormat(), PixelNone);
    for (const auto& plane : none.planes()) {
        ASSERT_NE(plane, nullptr);
        EXPECT_EQ(plane->stride, 0u);
        EXPECT_EQ(plane->data->data(), nullptr);
    }

    DecodedFrame frame(4, 4, PixelYUV420P);
    const uint8_t* luma = frame.plane(0).data->data();
    // Moving hands the planes over without copying: the luma pointer stays the same, and the
    // source is left invalid with empty planes.
    DecodedFrame moved(std::move(frame));
    EXPECT_EQ(moved.plane(0).data->data(), luma);
    EXPECT_TRUE(moved.isValid());
    EXPECT_FALSE(frame.isValid());  // NOLINT(bugprone-use-after-move): the moved-from state is defined
    EXPECT_EQ(frame.plane(0).data->data(), nullptr);

    DecodedFrame::Planes planes;
    planes[0] = std::make_unique<Plane>(Buffer::allocate(6), 3);
    // Only the luma slot is supplied, and the frame is still valid with the planes it was given.
    const DecodedFrame fromPlanes(3, 2, PixelYUV420P, std::move(planes));
    EXPECT_TRUE(fromPlanes.isValid());
    EXPECT_EQ(fromPlanes.plane(0).stride, 3u);
    EXPECT_EQ(fromPlanes.plane(3).data->size(), 0u);  // missing slots are filled with empty planes
}

}  // namespace
