// PresentationClock: presentation order and decode times of pictures that arrive in decode order, from
// picture order numbers or picture types, against sequences whose presentation order is known.

#include <gtest/gtest.h>

#include <vector>

#include "codecs/encoding/presentation_clock.h"

namespace tarn::test {
namespace {

using encoding::PictureFacts;
using encoding::PictureStamps;
using encoding::PresentationClock;

PictureFacts ordered(int order, bool key = false)
{
    PictureFacts facts;
    facts.order = order;
    facts.key = key;
    return facts;
}

PictureFacts typed(char type)
{
    PictureFacts facts;
    facts.bidirectional = type == 'B';
    facts.key = type == 'I';
    return facts;
}

// Every picture's stamps, in decode order, taken as soon as they are ready; checks the invariants on the way.
std::vector<PictureStamps> stampAll(const std::vector<PictureFacts>& pictures, int window)
{
    PresentationClock clock(window);
    std::vector<PictureStamps> stamps;
    auto takeReady = [&] {
        while (clock.ready())
            stamps.push_back(clock.take());
    };
    for (const PictureFacts& facts : pictures) {
        clock.add(facts);
        takeReady();
        EXPECT_LE(clock.held(), PresentationClock::kMaxHeld + 1);
    }
    clock.finish();
    takeReady();
    EXPECT_EQ(clock.held(), 0u);
    EXPECT_EQ(stamps.size(), pictures.size());
    for (size_t index = 0; index < stamps.size(); ++index) {
        EXPECT_GE(stamps[index].pts, stamps[index].dts) << index;
        if (index > 0) {
            EXPECT_GT(stamps[index].dts, stamps[index - 1].dts) << index;
        }
    }
    return stamps;
}

std::vector<int64_t> ptsOf(const std::vector<PictureStamps>& stamps)
{
    std::vector<int64_t> values;
    for (const PictureStamps& stamp : stamps)
        values.push_back(stamp.pts);
    return values;
}

TEST(PresentationClock, PresentationOrderOfKnownSequences)
{
    const struct {
        const char* name;
        std::vector<PictureFacts> pictures;
        int window;
        std::vector<int64_t> pts;
        int64_t firstDts;
    } cases[] = {
        {"no reordering codec", {typed('I'), typed('P'), typed('P')}, 0, {0, 1, 2}, 0},
        {"H.264 without B-frames", {ordered(0, true), ordered(2), ordered(4), ordered(6)}, 16, {0, 1, 2, 3}, 0},
        {"H.264 B-frames, I P B B P B B",
         {ordered(0, true), ordered(6), ordered(2), ordered(4), ordered(12), ordered(8), ordered(10)},
         16,
         {0, 3, 1, 2, 6, 4, 5},
         -1},
        {"H.264 B-pyramid",
         {ordered(0, true), ordered(8), ordered(4), ordered(2), ordered(6), ordered(16), ordered(12), ordered(10),
          ordered(14)},
         16,
         {0, 4, 2, 1, 3, 8, 6, 5, 7},
         -2},
        {"a second IDR starts the order numbers again",
         {ordered(0, true), ordered(4), ordered(2), ordered(0, true), ordered(4), ordered(2)},
         16,
         {0, 2, 1, 3, 5, 4},
         -1},
        {"an open GOP: leading pictures of a recovery point are shown before it",
         {ordered(0, true), ordered(6), ordered(2), ordered(4), ordered(12, true), ordered(8), ordered(10)},
         16,
         {0, 3, 1, 2, 6, 4, 5},
         -1},
        {"IDR pictures only", {ordered(0, true), ordered(0, true), ordered(0, true)}, 16, {0, 1, 2}, 0},
        {"MPEG-2 picture types",
         {typed('I'), typed('P'), typed('B'), typed('B'), typed('P'), typed('B'), typed('B')},
         16,
         {0, 3, 1, 2, 6, 4, 5},
         -1},
        {"MPEG-2 ending on B", {typed('I'), typed('P'), typed('B')}, 16, {0, 2, 1}, -1},
    };
    for (const auto& entry : cases) {
        const std::vector<PictureStamps> stamps = stampAll(entry.pictures, entry.window);
        EXPECT_EQ(ptsOf(stamps), entry.pts) << entry.name;
        ASSERT_FALSE(stamps.empty());
        EXPECT_EQ(stamps.front().dts, entry.firstDts) << entry.name;
    }
}

TEST(PresentationClock, PicturesWaitOnlyAsLongAsTheirOrderIsOpen)
{
    // Without order numbers a picture's place is known when the next non-B picture arrives; with them, after
    // the window (here 2) or when a new run starts.
    PresentationClock types(16);
    for (char type : {'I', 'P', 'B', 'B', 'P', 'B'})
        types.add(typed(type));
    EXPECT_FALSE(types.ready()) << "the first picture waits for the first window to measure the delay";
    PresentationClock small(2);
    small.add(ordered(0, true));
    small.add(ordered(4));
    EXPECT_FALSE(small.ready());
    small.add(ordered(2));
    ASSERT_TRUE(small.ready());
    EXPECT_EQ(small.take().pts, 0);
}

TEST(PresentationClock, HostileOrderNumbersNeitherPileUpNorBreakTheStamps)
{
    // The first picture claims to be shown after everything that follows, forever.
    std::vector<PictureFacts> pictures{ordered(100000, true)};
    for (int index = 1; index < 300; ++index)
        pictures.push_back(ordered(100000 - index));
    stampAll(pictures, 16);
    // Reordering much deeper than at the start: the stamps stay valid.
    std::vector<PictureFacts> deeper;
    for (int index = 0; index < 20; ++index)
        deeper.push_back(ordered(2 * index, index == 0));
    for (int index = 40; index > 20; --index)
        deeper.push_back(ordered(2 * index));
    stampAll(deeper, 16);
    // Order numbers at the ends of the int range.
    stampAll({ordered(INT32_MIN, true), ordered(INT32_MAX), ordered(INT32_MIN), ordered(-1, true)}, 16);
}

}  // namespace
}  // namespace tarn::test
