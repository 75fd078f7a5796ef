// libswscale on checked views: every conversion must produce the scaler's own output (compared with a
// conversion into roomy rows), write nothing outside the target rows but the room a view grants, read
// nothing past the end of a source buffer (guard pages), fill the padding of packed sources as asked, and
// refuse what does not match.

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "codecs/backends/ffmpeg_ptr.h"
#include "codecs/planes/swscale_rows.h"

namespace tarn::planes {
namespace {

constexpr uint8_t kGuard = 0xA5;

std::mt19937& randomBytes()
{
    static std::mt19937 random(11);
    return random;
}

// A source picture with random samples in rows of its own stride and `tail` bytes after the last row.
struct SourcePicture {
    SourcePicture(AVPixelFormat format, int width, int height, int gap = 7, int tail = 64)
    {
        EXPECT_TRUE(describePicture(format, width, height, shape));
        picture.format = format;
        picture.width = width;
        picture.height = height;
        for (int i = 0; i < shape.planeCount; ++i) {
            strides[i] = shape.planes[i].rowBytes + gap;
            const size_t bytes = static_cast<size_t>(strides[i]) * shape.planes[i].rows + tail;
            memory[i].resize(bytes);
            for (uint8_t& byte : memory[i])
                byte = static_cast<uint8_t>(randomBytes()());
            picture.planes[i] = PlaneView::inBuffer(memory[i].data(), static_cast<int64_t>(bytes), strides[i],
                                                    shape.planes[i].rowBytes, shape.planes[i].rows);
            data[i] = memory[i].data();
        }
    }
    PictureShape shape;
    SwsSource picture;
    std::vector<uint8_t> memory[4];
    const uint8_t* data[4] = {};
    int strides[4] = {};
};

// The scaler's own output for the source, in rows with 256 bytes to spare.
std::vector<std::vector<uint8_t>> reference(SwsContext* context, const uint8_t* const data[4], const int strides[4],
                                            const PictureShape& target, int sourceHeight)
{
    std::vector<std::vector<uint8_t>> roomy(static_cast<size_t>(target.planeCount));
    uint8_t* out[4] = {};
    int outStride[4] = {};
    for (int i = 0; i < target.planeCount; ++i) {
        outStride[i] = target.planes[i].rowBytes + 256;
        roomy[static_cast<size_t>(i)].assign(static_cast<size_t>(outStride[i]) * (target.planes[i].rows + 1), 0);
        out[i] = roomy[static_cast<size_t>(i)].data();
    }
    EXPECT_EQ(sws_scale(context, data, strides, 0, sourceHeight, out, outStride), target.height);
    // Only the visible bytes of each row.
    std::vector<std::vector<uint8_t>> visible(static_cast<size_t>(target.planeCount));
    for (int i = 0; i < target.planeCount; ++i)
        for (int row = 0; row < target.planes[i].rows; ++row)
            visible[static_cast<size_t>(i)].insert(visible[static_cast<size_t>(i)].end(),
                                                   out[i] + row * outStride[i],
                                                   out[i] + row * outStride[i] + target.planes[i].rowBytes);
    return visible;
}

// Target planes inside guarded memory: `room` bytes after each row (marked writable or not), guard bytes
// before the first row and after the buffer's end.
struct GuardedTarget {
    static constexpr int kGuardBytes = 64;
    GuardedTarget(const PictureShape& shape, int room, bool roomWritable) : shape(shape)
    {
        picture.format = shape.format;
        picture.width = shape.width;
        picture.height = shape.height;
        for (int i = 0; i < shape.planeCount; ++i) {
            strides[i] = shape.planes[i].rowBytes + room;
            const int64_t span = static_cast<int64_t>(strides[i]) * shape.planes[i].rows;
            memory[i].assign(static_cast<size_t>(span + 2 * kGuardBytes), kGuard);
            uint8_t* start = memory[i].data() + kGuardBytes;
            MutablePlaneView view =
                MutablePlaneView::inBuffer(start, span, strides[i], shape.planes[i].rowBytes, shape.planes[i].rows);
            picture.planes[i] = roomWritable ? view.withPaddingWritable() : view;
        }
    }
    std::vector<uint8_t> visible(int i) const
    {
        std::vector<uint8_t> out;
        const uint8_t* start = memory[i].data() + kGuardBytes;
        for (int row = 0; row < shape.planes[i].rows; ++row)
            out.insert(out.end(), start + row * strides[i], start + row * strides[i] + shape.planes[i].rowBytes);
        return out;
    }
    // Guards before and after the plane intact; with `paddingIntact`, the room after each row too.
    bool guardsIntact(int i, bool paddingIntact) const
    {
        const std::vector<uint8_t>& bytes = memory[i];
        for (size_t b = 0; b < bytes.size(); ++b) {
            const int64_t offset = static_cast<int64_t>(b) - kGuardBytes;
            const int64_t span = static_cast<int64_t>(strides[i]) * shape.planes[i].rows;
            const bool inside = offset >= 0 && offset < span;
            const bool padding = inside && offset % strides[i] >= shape.planes[i].rowBytes;
            if ((!inside || (padding && paddingIntact)) && bytes[b] != kGuard)
                return false;
        }
        return true;
    }
    PictureShape shape;
    SwsTarget picture;
    std::vector<uint8_t> memory[4];
    int strides[4] = {};
};

SwsCache contextFor(const SwsSource& source, const PictureShape& target)
{
    SwsCache cache;
    swsCachedContext(cache, source.width, source.height, source.format, source.range, target.width, target.height,
                     target.format, ColorRange::Studio, SWS_BILINEAR);
    return cache;
}

TEST(SwsRows, EveryTargetLayoutGivesTheScalersOutputAndWritesOnlyWhereAllowed)
{
    struct Layout {
        const char* name;
        int room;
        bool roomWritable;
    };
    // Tight rows and padding that is not free go through scratch rows; padding marked free and as wide as
    // the slack is written directly, and the slack after the last row ends the buffer.
    const Layout layouts[] = {{"tight", 0, false}, {"padded, padding kept", 40, false}};
    for (AVPixelFormat outFormat : {AV_PIX_FMT_BGRA, AV_PIX_FMT_YUV420P, AV_PIX_FMT_RGB24, AV_PIX_FMT_YUV444P}) {
        for (int width : {1, 3, 17, 31, 33, 61}) {
            for (int height : {1, 5}) {
                SourcePicture source(AV_PIX_FMT_YUV420P, width, height);
                PictureShape target;
                ASSERT_TRUE(describePicture(outFormat, width + 2, height, target));
                const auto context = contextFor(source.picture, target);
                ASSERT_TRUE(context.context());
                const auto expected = reference(context.context(), source.data, source.strides, target, height);
                std::vector<Layout> all(std::begin(layouts), std::end(layouts));
                all.push_back({"padding free for the slack", swsRowSlackBytes(outFormat, 0), true});
                for (const Layout& layout : all) {
                    SCOPED_TRACE(testing::Message() << layout.name << ", format " << outFormat << ", " << width
                                                    << " x " << height);
                    GuardedTarget guarded(target, layout.room, layout.roomWritable);
                    ASSERT_TRUE(swsConvert(context.context(), source.picture, guarded.picture));
                    for (int i = 0; i < target.planeCount; ++i) {
                        EXPECT_EQ(guarded.visible(i), expected[static_cast<size_t>(i)]) << "plane " << i;
                        EXPECT_TRUE(guarded.guardsIntact(i, !layout.roomWritable)) << "plane " << i;
                    }
                }
            }
        }
    }
}

TEST(SwsRows, RectangleInsideAPlaneLeavesTheSamplesAroundIt)
{
    // A 4:2:0 picture drawn into rectangles of larger planes whose padding is free: only a rectangle that
    // ends at the planes' right edge may take the overshoot into that padding; one in the middle must not
    // touch the samples right of it.
    constexpr int kWidth = 100, kHeight = 16, kStride = 160;
    struct Case {
        int x, y, w, h;
    };
    for (const Case& c : {Case{10, 4, 21, 7}, Case{79, 8, 21, 8}, Case{0, 0, 1, 1}, Case{61, 13, 3, 3}}) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " at " << c.x << "," << c.y);
        SourcePicture source(AV_PIX_FMT_RGB24, c.w, c.h);
        PictureShape target;
        ASSERT_TRUE(describePicture(AV_PIX_FMT_YUV420P, c.w, c.h, target));
        const auto context = contextFor(source.picture, target);
        ASSERT_TRUE(context.context());
        SourcePicture padded(AV_PIX_FMT_RGB24, c.w, c.h, 48);
        for (int row = 0; row < c.h; ++row)
            std::memcpy(padded.memory[0].data() + row * padded.strides[0], source.data[0] + row * source.strides[0],
                        static_cast<size_t>(c.w) * 3);
        for (int row = 0; row < c.h; ++row)
            std::memset(padded.memory[0].data() + row * padded.strides[0] + c.w * 3, 0, 48);
        const auto expected = reference(context.context(), padded.data, padded.strides, target, c.h);

        std::vector<uint8_t> planes[3];
        SwsTarget picture;
        picture.format = AV_PIX_FMT_YUV420P;
        picture.width = c.w;
        picture.height = c.h;
        for (int i = 0; i < 3; ++i) {
            const int shift = i == 0 ? 0 : 1;
            const int rows = kHeight >> shift, stride = kStride >> shift, width = kWidth >> shift;
            planes[i].assign(static_cast<size_t>(stride) * rows, static_cast<uint8_t>(i + 1));
            const MutablePlaneView whole =
                MutablePlaneView::inBuffer(planes[i].data(), static_cast<int64_t>(planes[i].size()), stride, width, rows)
                    .withPaddingWritable();
            picture.planes[i] = whole.window(c.x >> shift, c.y >> shift, target.planes[i].rowBytes, target.planes[i].rows);
            ASSERT_TRUE(picture.planes[i]);
        }
        ASSERT_TRUE(swsConvert(context.context(), source.picture, picture));
        for (int i = 0; i < 3; ++i) {
            const int shift = i == 0 ? 0 : 1;
            const int stride = kStride >> shift, width = kWidth >> shift;
            const int left = c.x >> shift, top = c.y >> shift;
            const int columns = target.planes[i].rowBytes, rows = target.planes[i].rows;
            std::vector<uint8_t> inside;
            for (size_t b = 0; b < planes[i].size(); ++b) {
                const int row = static_cast<int>(b) / stride, column = static_cast<int>(b) % stride;
                const bool inRectangle = column >= left && column < left + columns && row >= top && row < top + rows;
                if (inRectangle) {
                    inside.push_back(planes[i][b]);
                } else if (column < width) {
                    ASSERT_EQ(planes[i][b], i + 1) << "plane " << i << " sample " << column << "," << row;
                }
            }
            EXPECT_EQ(inside, expected[static_cast<size_t>(i)]) << "plane " << i;
        }
    }
}

// Pages of memory whose last usable byte is followed by an inaccessible page: a read past it faults.
class GuardedPages {
public:
    explicit GuardedPages(size_t bytes)
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        m_length = ((bytes + page - 1) / page + 1) * page;
        void* memory = mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return;
        m_base = static_cast<uint8_t*>(memory);
        mprotect(m_base + m_length - page, page, PROT_NONE);
        m_data = m_base + m_length - page - bytes;
    }
    ~GuardedPages()
    {
        if (m_base)
            munmap(m_base, m_length);
    }
    GuardedPages(const GuardedPages&) = delete;
    GuardedPages& operator=(const GuardedPages&) = delete;
    uint8_t* data() const { return m_data; }

private:
    uint8_t* m_base = nullptr;
    uint8_t* m_data = nullptr;
    size_t m_length = 0;
};

TEST(SwsRows, SourcesEndingAtTheirLastRowAreNotReadPastTheirEnd)
{
    // libswscale's vector loads read past the end of input rows; each source plane here ends exactly with
    // its last row, followed by an inaccessible page. The result must still be the scaler's own output.
    for (AVPixelFormat inFormat : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV422P, AV_PIX_FMT_RGB24, AV_PIX_FMT_BGRA}) {
        for (int width : {1, 2, 3, 7, 8, 15, 33, 61, 64}) {
            for (int height : {1, 2, 3, 9}) {
                SCOPED_TRACE(testing::Message() << "format " << inFormat << ", " << width << " x " << height);
                SourcePicture roomy(inFormat, width, height);
                std::unique_ptr<GuardedPages> pages[4];
                SwsSource tight = roomy.picture;
                for (int i = 0; i < roomy.shape.planeCount; ++i) {
                    const int64_t span = spannedBytes(roomy.strides[i], roomy.shape.planes[i].rowBytes,
                                                      roomy.shape.planes[i].rows);
                    pages[i] = std::make_unique<GuardedPages>(static_cast<size_t>(span));
                    ASSERT_NE(pages[i]->data(), nullptr);
                    std::memcpy(pages[i]->data(), roomy.data[i], static_cast<size_t>(span));
                    tight.planes[i] = PlaneView::inBuffer(pages[i]->data(), span, roomy.strides[i],
                                                          roomy.shape.planes[i].rowBytes, roomy.shape.planes[i].rows);
                    ASSERT_EQ(tight.planes[i].tailBytes(), 0);
                }
                PictureShape target;
                ASSERT_TRUE(describePicture(AV_PIX_FMT_YUV420P == inFormat ? AV_PIX_FMT_BGRA : AV_PIX_FMT_YUV420P,
                                            width, height, target));
                const auto context = contextFor(tight, target);
                ASSERT_TRUE(context.context());
                GuardedTarget fromTight(target, 0, false);
                GuardedTarget fromRoomy(target, 0, false);
                ASSERT_TRUE(swsConvert(context.context(), tight, fromTight.picture));
                ASSERT_TRUE(swsConvert(context.context(), roomy.picture, fromRoomy.picture));
                for (int i = 0; i < target.planeCount; ++i)
                    EXPECT_EQ(fromTight.visible(i), fromRoomy.visible(i)) << "plane " << i;
            }
        }
    }
}

TEST(SwsRows, SteepReductionsOfSourcesEndingAtTheirLastRow)
{
    // Sources without room after their last row, reduced steeply (libswscale's filters then span many
    // samples): converted whole from a padded copy, with the result of a conversion from roomy rows.
    struct Case {
        int width, height, outWidth, outHeight;
    };
    // (Not narrower than 4: libswscale itself reads values it never set when it reduces to a chroma width
    // of 1, from any source memory, so those results cannot be compared.)
    for (const Case& c : {Case{1920, 8, 4, 8}, Case{1920, 8, 48, 8}, Case{2, 70000, 48, 36}, Case{48, 5000, 48, 7}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " -> " << c.outWidth << " x " << c.outHeight);
        SourcePicture roomy(AV_PIX_FMT_YUV444P, c.width, c.height, 0);
        SwsSource tight = roomy.picture;
        for (int i = 0; i < 3; ++i) {
            const int64_t span = spannedBytes(roomy.strides[i], c.width, c.height);
            tight.planes[i] = PlaneView::inBuffer(roomy.data[i], span, roomy.strides[i], c.width, c.height);
            ASSERT_EQ(tight.planes[i].tailBytes(), 0);
        }
        PictureShape target;
        ASSERT_TRUE(describePicture(AV_PIX_FMT_YUV420P, c.outWidth, c.outHeight, target));
        const auto context = contextFor(tight, target);
        ASSERT_TRUE(context.context());
        GuardedTarget fromTight(target, 0, false);
        GuardedTarget fromRoomy(target, 0, false);
        ASSERT_TRUE(swsConvert(context.context(), tight, fromTight.picture));
        ASSERT_TRUE(swsConvert(context.context(), roomy.picture, fromRoomy.picture));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(fromTight.visible(i), fromRoomy.visible(i)) << "plane " << i;
    }
}

TEST(SwsRows, PackedSourcePaddingIsZeroOrTheRepeatedEdgePixel)
{
    // An odd-width RGB picture into 4:2:0: the last chroma sample reads one pixel past the width, so the
    // padding policy shows in the result. Each must equal a conversion of rows padded that way by hand.
    const int width = 7, height = 4;
    SourcePicture source(AV_PIX_FMT_RGB24, width, height);
    PictureShape target;
    ASSERT_TRUE(describePicture(AV_PIX_FMT_YUV420P, width, height, target));
    const auto context = contextFor(source.picture, target);
    ASSERT_TRUE(context.context());
    for (SourcePadding padding : {SourcePadding::Zero, SourcePadding::RepeatEdge}) {
        SCOPED_TRACE(padding == SourcePadding::Zero ? "zero" : "repeated edge");
        const int stride = width * 3 + 64;
        std::vector<uint8_t> byHand(static_cast<size_t>(stride) * height + 64, 0);
        for (int row = 0; row < height; ++row) {
            uint8_t* line = byHand.data() + row * stride;
            std::memcpy(line, source.data[0] + row * source.strides[0], width * 3);
            for (int pixel = width; padding == SourcePadding::RepeatEdge && pixel < width + 16; ++pixel)
                std::memcpy(line + pixel * 3, line + (width - 1) * 3, 3);
        }
        const uint8_t* handData[4] = {byHand.data()};
        const int handStride[4] = {stride};
        const auto expected = reference(context.context(), handData, handStride, target, height);
        SwsSource picture = source.picture;
        picture.padding = padding;
        GuardedTarget out(target, 0, false);
        ASSERT_TRUE(swsConvert(context.context(), picture, out.picture));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(out.visible(i), expected[static_cast<size_t>(i)]) << "plane " << i;
    }
}

TEST(SwsRows, RefusesUnknownFormatsAndViewsThatDoNotMatchThePicture)
{
    EXPECT_FALSE(swsReadable(AV_PIX_FMT_NONE));
    EXPECT_FALSE(swsWritable(AV_PIX_FMT_NONE));
    EXPECT_FALSE(swsReadable(AV_PIX_FMT_NB));
    EXPECT_FALSE(swsReadable(AV_PIX_FMT_CUDA));
    EXPECT_TRUE(swsReadable(AV_PIX_FMT_YUV420P));
    EXPECT_TRUE(swsWritable(AV_PIX_FMT_BGRA));

    // A refused request leaves the cached context alone; an accepted one replaces it.
    SwsCache slot;
    EXPECT_EQ(swsCachedContext(slot, 4, 4, AV_PIX_FMT_NONE, ColorRange::Studio, 4, 4, AV_PIX_FMT_BGRA, ColorRange::Studio, SWS_BILINEAR), nullptr);
    EXPECT_EQ(swsCachedContext(slot, 0, 4, AV_PIX_FMT_YUV420P, ColorRange::Studio, 4, 4, AV_PIX_FMT_BGRA, ColorRange::Studio, SWS_BILINEAR), nullptr);
    SwsContext* made = swsCachedContext(slot, 4, 4, AV_PIX_FMT_YUV420P, ColorRange::Studio, 4, 4, AV_PIX_FMT_BGRA, ColorRange::Studio, SWS_BILINEAR);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(slot.context(), made);
    EXPECT_EQ(swsCachedContext(slot, 4, 4, AV_PIX_FMT_YUV420P, ColorRange::Studio, 40000000, 4, AV_PIX_FMT_BGRA, ColorRange::Studio, SWS_BILINEAR), nullptr);
    EXPECT_EQ(slot.context(), made);

    SourcePicture source(AV_PIX_FMT_YUV420P, 4, 4);
    PictureShape shape;
    ASSERT_TRUE(describePicture(AV_PIX_FMT_BGRA, 4, 4, shape));
    GuardedTarget target(shape, 0, false);
    ASSERT_TRUE(swsConvert(made, source.picture, target.picture));
    EXPECT_FALSE(swsConvert(nullptr, source.picture, target.picture));

    SwsSource missing = source.picture;
    missing.planes[2] = PlaneView();
    EXPECT_FALSE(swsConvert(made, missing, target.picture));
    SwsSource shortRows = source.picture;
    shortRows.planes[0] = shortRows.planes[0].window(0, 0, 4, 3);
    EXPECT_FALSE(swsConvert(made, shortRows, target.picture));
    SwsTarget narrow = target.picture;
    narrow.planes[0] = narrow.planes[0].window(0, 0, 12, 4);
    EXPECT_FALSE(swsConvert(made, source.picture, narrow));
    SwsTarget unknown = target.picture;
    unknown.format = AV_PIX_FMT_NONE;
    EXPECT_FALSE(swsConvert(made, source.picture, unknown));
}


// Levels one range gives a sample of the other, rounded (what a range conversion must give, within one
// level of libswscale's fixed-point arithmetic).
int studioLuma(int full) { return static_cast<int>(std::lround(16 + full * 219.0 / 255)); }
int studioChroma(int full) { return static_cast<int>(std::lround(128 + (full - 128) * 224.0 / 255)); }
int fullLuma(int studio) { return std::clamp(static_cast<int>(std::lround((studio - 16) * 255.0 / 219)), 0, 255); }
int fullChroma(int studio)
{
    return std::clamp(static_cast<int>(std::lround(128 + (studio - 128) * 255.0 / 224)), 0, 255);
}
int same(int value) { return value; }

// A 4:2:0 picture of 256 x 2 whose luma rows run through every value and whose chroma rows run 0, 2, ...
// 254; a gray8 picture is its luma alone.
struct RampPicture {
    explicit RampPicture(AVPixelFormat format, ColorRange range)
    {
        EXPECT_TRUE(describePicture(format, 256, 2, shape));
        picture.format = format;
        picture.width = 256;
        picture.height = 2;
        picture.range = range;
        for (int i = 0; i < shape.planeCount; ++i) {
            const PlaneShape& plane = shape.planes[i];
            memory[i].resize(static_cast<size_t>(plane.rowBytes) * plane.rows + 64);
            for (int row = 0; row < plane.rows; ++row)
                for (int column = 0; column < plane.rowBytes; ++column)
                    memory[i][static_cast<size_t>(row * plane.rowBytes + column)] =
                        static_cast<uint8_t>(i == 0 ? column : 2 * column);
            picture.planes[i] = PlaneView::inBuffer(memory[i].data(), static_cast<int64_t>(memory[i].size()),
                                                    plane.rowBytes, plane.rowBytes, plane.rows);
        }
    }
    PictureShape shape;
    SwsSource picture;
    std::vector<uint8_t> memory[4];
};

// The case libswscale gets wrong when the range is set after a context is made (a same-format, same-size
// conversion is then a plain copy): the ranges are part of the context, and each sample comes out at the
// level of the target's range.
TEST(SwsRows, ConvertsLevelsBetweenColourRanges)
{
    struct Case {
        const char* name;
        AVPixelFormat sourceFormat;
        ColorRange sourceRange;
        ColorRange targetRange;
        int (*luma)(int);
        int (*chroma)(int);  ///< null: the target's chroma is neutral (gray source)
    };
    const Case cases[] = {
        {"full to studio", AV_PIX_FMT_YUV420P, ColorRange::Full, ColorRange::Studio, studioLuma, studioChroma},
        {"studio to full", AV_PIX_FMT_YUV420P, ColorRange::Studio, ColorRange::Full, fullLuma, fullChroma},
        {"full kept", AV_PIX_FMT_YUV420P, ColorRange::Full, ColorRange::Full, same, same},
        {"studio kept", AV_PIX_FMT_YUV420P, ColorRange::Studio, ColorRange::Studio, same, same},
        // A yuvj format is full range whatever the picture says.
        {"yuvj to studio", AV_PIX_FMT_YUVJ420P, ColorRange::Studio, ColorRange::Studio, studioLuma, studioChroma},
        {"full gray to studio", AV_PIX_FMT_GRAY8, ColorRange::Full, ColorRange::Studio, studioLuma, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RampPicture source(c.sourceFormat, c.sourceRange);
        PictureShape shape;
        ASSERT_TRUE(describePicture(AV_PIX_FMT_YUV420P, 256, 2, shape));
        GuardedTarget target(shape, 64, true);
        target.picture.range = c.targetRange;
        SwsCache cache;
        SwsContext* context = swsCachedContext(cache, source.picture, target.picture, SWS_BILINEAR);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(swsConvert(context, source.picture, target.picture));
        const std::vector<uint8_t> luma = target.visible(0);
        for (int column = 0; column < 256; ++column)
            EXPECT_NEAR(luma[static_cast<size_t>(column)], c.luma(column), c.luma == same ? 0 : 1) << column;
        for (int plane = 1; plane < 3; ++plane) {
            const std::vector<uint8_t> chroma = target.visible(plane);
            for (int column = 0; column < 128; ++column) {
                const int expected = c.chroma ? c.chroma(2 * column) : 128;
                EXPECT_NEAR(chroma[static_cast<size_t>(column)], expected, c.chroma == same ? 0 : 1) << column;
            }
        }
    }
}

TEST(SwsRows, CachedContextIsMadeForItsRanges)
{
    RampPicture full(AV_PIX_FMT_YUV420P, ColorRange::Full);
    PictureShape shape;
    ASSERT_TRUE(describePicture(AV_PIX_FMT_YUV420P, 256, 2, shape));
    GuardedTarget target(shape, 64, true);

    // The same request reuses the context; other ranges replace it.
    SwsCache cache;
    SwsContext* fullToStudio = swsCachedContext(cache, full.picture, target.picture, SWS_BILINEAR);
    ASSERT_NE(fullToStudio, nullptr);
    EXPECT_EQ(swsCachedContext(cache, full.picture, target.picture, SWS_BILINEAR), fullToStudio);
    SwsSource studio = full.picture;
    studio.range = ColorRange::Studio;
    SwsContext* studioKept = swsCachedContext(cache, studio, target.picture, SWS_BILINEAR);
    ASSERT_NE(studioKept, nullptr);
    EXPECT_EQ(cache.context(), studioKept);
    ASSERT_TRUE(swsConvert(studioKept, studio, target.picture));
    EXPECT_EQ(target.visible(0)[255], 255);  // kept, not squeezed to 235

    // RGB has no range: what a request says about it does not matter.
    SwsCache rgb;
    SwsContext* toRgb = swsCachedContext(rgb, 255, 3, AV_PIX_FMT_YUV420P, ColorRange::Full, 255, 3,
                                         AV_PIX_FMT_RGB24, ColorRange::Studio, SWS_BILINEAR);
    ASSERT_NE(toRgb, nullptr);
    EXPECT_EQ(swsCachedContext(rgb, 255, 3, AV_PIX_FMT_YUV420P, ColorRange::Full, 255, 3, AV_PIX_FMT_RGB24,
                               ColorRange::Full, SWS_BILINEAR),
              toRgb);
    // libswscale rewrites some settings of what it makes (odd-width RGB output gains full chroma
    // interpolation, 16-bit gray is read as full range); the cache still recognises its own request.
    SwsCache gray;
    SwsContext* fromGray = swsCachedContext(gray, 61, 31, AV_PIX_FMT_GRAY16LE, ColorRange::Studio, 61, 31,
                                            AV_PIX_FMT_YUV420P, ColorRange::Studio, SWS_BILINEAR);
    ASSERT_NE(fromGray, nullptr);
    EXPECT_EQ(swsCachedContext(gray, 61, 31, AV_PIX_FMT_GRAY16LE, ColorRange::Studio, 61, 31, AV_PIX_FMT_YUV420P,
                               ColorRange::Studio, SWS_BILINEAR),
              fromGray);
}

}  // namespace
}  // namespace tarn::planes
