// The overlay blend on raw planes: mode choice, region and chroma addressing for 4:2:0 and 4:2:2
// targets, checked against the formula on small planes.

#include <gtest/gtest.h>

#include <vector>

#include "codecs/frames/alpha_blend_kernels.h"
#include "codecs/frames/alpha_blend_planes.h"

namespace tarn::frameops {
namespace {

TEST(BlendMode, ChosenFromAlphaAndOverlayAlphaPlane)
{
    // The table fixes the choice. 0 means Unchanged and 255 means Copy, even when an alpha plane
    // exists, and 1..254 means Constant. Values outside 0..255 mean PerPixel with an alpha plane
    // and Copy without one.
    struct Case {
        int alpha;
        bool overlayHasAlpha;
        BlendMode expected;
    };
    const Case cases[] = {
        {-1, true, BlendMode::PerPixel},  {300, true, BlendMode::PerPixel}, {-1, false, BlendMode::Copy},
        {300, false, BlendMode::Copy},    {255, true, BlendMode::Copy},     {255, false, BlendMode::Copy},
        {0, true, BlendMode::Unchanged},  {0, false, BlendMode::Unchanged}, {1, false, BlendMode::Constant},
        {128, true, BlendMode::Constant}, {254, true, BlendMode::Constant},
    };
    for (const Case& c : cases)
        EXPECT_EQ(blendModeFor(c.alpha, c.overlayHasAlpha), c.expected) << c.alpha << " " << c.overlayHasAlpha;
}

// A plane with a recognisable pattern and a stride wider than its width.
struct TestPlane {
    // Every byte, padding included, gets (i * 37 + seed * 101) mod 256; the seed keeps each
    // plane's pattern distinct. at() has no bounds check, so callers stay inside width and height.
    TestPlane(int w, int h, int stride, int seed) : width(w), height(h), stride(stride), bytes(stride * h)
    {
        for (int i = 0; i < stride * h; ++i)
            bytes[i] = static_cast<uint8_t>((i * 37 + seed * 101) & 0xFF);
    }
    uint8_t at(int x, int y) const { return bytes[y * stride + x]; }
    uint8_t* data() { return bytes.data(); }
    int width, height, stride;
    std::vector<uint8_t> bytes;
};

struct Overlay420 {
    // The overlay is always 4:2:0, with chroma (w+1)/2 by (h+1)/2. Every plane gets different
    // stride padding so that a stride mix-up shows. For w=7 the strides are Y 10, U 6, V 5, A 12.
    Overlay420(int w, int h)
        : y(w, h, w + 3, 1), u((w + 1) / 2, (h + 1) / 2, (w + 1) / 2 + 2, 2),
          v((w + 1) / 2, (h + 1) / 2, (w + 1) / 2 + 1, 3), a(w, h, w + 5, 4)
    {
    }
    BlendOverlay view(bool withAlpha)
    {
        BlendOverlay o;
        o.y = y.data();
        o.strideY = y.stride;
        o.u = u.data();
        o.strideU = u.stride;
        o.v = v.data();
        o.strideV = v.stride;
        // Without alpha, o.a and o.strideA keep BlendOverlay's defaults.
        if (withAlpha) {
            o.a = a.data();
            o.strideA = a.stride;
        }
        return o;
    }
    TestPlane y, u, v, a;
};

struct Target {
    // A 4:2:2 target keeps full-height chroma, while a 4:2:0 target halves it, rounding up. The
    // 12x9 target has chroma 6x5 (4:2:0) or 6x9 (4:2:2).
    Target(int w, int h, bool is422)
        : is422(is422), y(w, h, w + 7, 5), u((w + 1) / 2, is422 ? h : (h + 1) / 2, (w + 1) / 2 + 4, 6),
          v((w + 1) / 2, is422 ? h : (h + 1) / 2, (w + 1) / 2 + 4, 7)
    {
    }
    BlendTarget at(int x, int top)
    {
        BlendTarget t;
        // With 4:2:2 chroma rows match luma rows, so top is used as is; with 4:2:0 it is halved. x
        // / 2 rounds down.
        const int chromaTop = is422 ? top : top / 2;
        t.y = y.data() + top * y.stride + x;
        t.strideY = y.stride;
        t.u = u.data() + chromaTop * u.stride + x / 2;
        t.strideU = u.stride;
        t.v = v.data() + chromaTop * v.stride + x / 2;
        t.strideV = v.stride;
        t.chroma422 = is422;
        return t;
    }
    bool is422;
    TestPlane y, u, v;
};

TEST(BlendPlanes, EachModeMatchesTheFormulaInsideTheRegionAndLeavesTheRestAlone)
{
    // x and top are even, so the chroma region starts exactly at x / 2 = 1, top / 2 = 1. w and h
    // are odd, so rounding of the chroma extent matters.
    const int x = 2, top = 2, w = 7, h = 5;
    for (bool is422 : {false, true}) {
        // Each alpha gives one mode with an alpha plane present: -1 PerPixel, 0 Unchanged, 77
        // Constant, 255 Copy.
        for (int alpha : {-1, 0, 77, 255}) {
            Target target(12, 9, is422);
            // TestPlane holds its bytes in a std::vector, so this copy keeps the pre-blend samples
            // independently of target.
            const Target before = target;
            Overlay420 overlay(w, h);
            const BlendMode mode = blendModeFor(alpha, true);
            blendPlanes(target.at(x, top), overlay.view(true), w, h, mode, alpha);

            // This lambda mirrors the kernel formula per mode; the trailing -1 is reached only for
            // a mode outside the switch.
            auto expectedSample = [&](int d, int s, int a) {
                switch (mode) {
                case BlendMode::Copy:
                    return s;
                case BlendMode::Unchanged:
                    return d;
                case BlendMode::Constant:
                    return d + (s - d) * alpha / 255;
                case BlendMode::PerPixel:
                    return d + (s - d) * a / 255;
                }
                return -1;
            };
            for (int row = 0; row < target.y.height; ++row)
                for (int col = 0; col < target.y.width; ++col) {
                    const int d = before.y.at(col, row);
                    const bool inside = col >= x && col < x + w && row >= top && row < top + h;
                    const int expected = inside ? expectedSample(d, overlay.y.at(col - x, row - top),
                                                                 overlay.a.at(col - x, row - top))
                                                : d;
                    ASSERT_EQ(target.y.at(col, row), expected) << "Y " << col << "," << row << " alpha " << alpha;
                }
            // The chroma region is w / 2 = 3 columns from 1, so the odd last luma column gets no
            // chroma column of its own. For rows, 4:2:0 uses h / 2 = 2 rows from 1, and 4:2:2 uses
            // all 5 rows from 2.
            const int chromaX = x / 2, chromaTop = is422 ? top : top / 2;
            const int chromaRows = is422 ? h : h / 2;
            for (int plane = 0; plane < 2; ++plane) {
                const TestPlane& got = plane == 0 ? target.u : target.v;
                const TestPlane& old = plane == 0 ? before.u : before.v;
                const TestPlane& src = plane == 0 ? overlay.u : overlay.v;
                for (int row = 0; row < got.height; ++row)
                    for (int col = 0; col < got.width; ++col) {
                        const int d = old.at(col, row);
                        const bool inside = col >= chromaX && col < chromaX + w / 2 && row >= chromaTop &&
                                            row < chromaTop + chromaRows;
                        int expected = d;
                        if (inside) {
                            const int c = col - chromaX, r = row - chromaTop;
                            // A 4:2:0 target row r pairs with luma alpha row 2r; a 4:2:2 row uses
                            // alpha row r directly.
                            const int alphaRow = is422 ? r : 2 * r;
                            const int a = std::max(overlay.a.at(2 * c, alphaRow), overlay.a.at(2 * c + 1, alphaRow));
                            // The overlay chroma is 4:2:0, so two 4:2:2 target rows share overlay
                            // row r / 2; for example, r=3 reads overlay row 1.
                            expected = expectedSample(d, src.at(c, is422 ? r / 2 : r), a);
                        }
                        ASSERT_EQ(got.at(col, row), expected)
                            << (plane ? "V " : "U ") << col << "," << row << " alpha " << alpha << " 422 " << is422;
                    }
            }
        }
    }
}

}  // namespace
}  // namespace tarn::frameops
