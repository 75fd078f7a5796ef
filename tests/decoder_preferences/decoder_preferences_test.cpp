/*
 * Checks the process-wide DecoderPreferences record. At compile time it checks the size, how the
 * record can be constructed and assigned, and which getters are const. At run time it checks the
 * defaults of a fresh process, that instance() gives one object to every thread, that each setter
 * touches only its own switch, and that copy and move assignment carry every switch. The
 * switches() table pairs each name with its getter, setter and default, so every test loops over
 * the same sixteen rows. The tests change the shared instance, so each one restores what it found.
 */
#include <tarn/decoder_preferences.h>

#include <functional>
#include <thread>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

namespace {

using tarn::DecoderPreferences;

// One row per switch: its name, getter, setter and the default a fresh process sees.
struct Switch {
    const char* name;
    // std::function wraps the const and the non-const getters alike, because it calls them on a
    // non-const reference.
    std::function<bool(DecoderPreferences&)> get;
    std::function<void(DecoderPreferences&, bool)> set;
    bool defaultValue;
};

// The table is rebuilt on every call. Its row order is the order in which kFirstSeen records
// values, so the two stay aligned index by index.
std::vector<Switch> switches()
{
    using P = DecoderPreferences;
    return {
        {"decodeMJPEGThroughQImage", &P::isDecodeMJPEGThroughQImage, &P::decodeMJPEGThroughQImage, false},
        {"useMxPEGNative", &P::isUsedMxPEGNative, &P::useMxPEGNative, false},
        {"lookForNALsH264", &P::isLookForNALsH264, &P::lookForNALsH264, false},
        {"removeLastExtraByteH264", &P::isRemoveLastExtraByteH264, &P::removeLastExtraByteH264, true},
        {"removeDoubleStartCodesH264", &P::isRemoveDoubleStartCodesH264, &P::removeDoubleStartCodesH264, true},
        {"singleThreadedDecoding", &P::isSingleThreadedDecoding, &P::singleThreadedDecoding, false},
        {"adjustBitRateTolerance", &P::isBitRateToleranceAdjustement, &P::adjustBitRateTolerance, true},
        {"jpeg2000passthrough", &P::jpeg2000passthrough, &P::setJpeg2000passthrough, true},
        {"jpeg2000codestream", &P::jpeg2000codestream, &P::setJpeg2000codestream, false},
        {"jpeg2000display_atoms", &P::jpeg2000display_atoms, &P::setJpeg2000display_atoms, false},
        {"useFFMPEGEncodeAvInterleavedWriteFrame", &P::useFFMPEGEncodeAvInterleavedWriteFrame,
         &P::setUseFFMPEGEncodeAvInterleavedWriteFrame, false},
        {"dumpImagesEnabled", &P::isDumpImagesEnabled, &P::setDumpImagesEnabled, false},
        {"IMVDewarperEnabled", &P::isIMVDewarperEnabled, &P::setIMVDewarperEnabled, false},
        {"temporaryQimageForIMVDewarper", &P::isTemporaryQimageForIMVDewarperEnabled,
         &P::setUseTemporaryQimageForIMVDewarperEnabled, false},
        {"timingForIMVDewarper", &P::isTimingForIMVDewarperEnabled, &P::setUseTimingForIMVDewarperEnabled, false},
        {"checkImageForIMVDewarper", &P::isCheckImageForIMVDewarperEnabled,
         &P::setCheckImageForIMVDewarperEnabled, false},
    };
}

// The exported class is exactly sixteen bools laid out in order, and only two getters are const.
static_assert(sizeof(DecoderPreferences) == 16);
// A record cannot be made from nothing, so the tests take the one from instance() and copy it.
static_assert(!std::is_default_constructible_v<DecoderPreferences>);
static_assert(std::is_copy_assignable_v<DecoderPreferences> && std::is_move_assignable_v<DecoderPreferences>);
// Only these two getters are const. isSingleThreadedDecoding stands for the others, which are
// non-const, and that is why Switch::get takes a non-const reference.
static_assert(std::is_same_v<decltype(&DecoderPreferences::useFFMPEGEncodeAvInterleavedWriteFrame),
                             bool (DecoderPreferences::*)() const>);
static_assert(std::is_same_v<decltype(&DecoderPreferences::isDumpImagesEnabled), bool (DecoderPreferences::*)() const>);
static_assert(std::is_same_v<decltype(&DecoderPreferences::isSingleThreadedDecoding), bool (DecoderPreferences::*)()>);

// The record as the process first sees it, read while static objects are built, before any test runs (so
// in any order of the tests, shuffled or filtered).
const std::vector<bool> kFirstSeen = [] {
    // This runs during static initialization, before main, so no setter in any test can have run
    // yet.
    std::vector<bool> values;
    for (const Switch& s : switches())
        values.push_back(s.get(*DecoderPreferences::instance()));
    return values;
}();
// Within one file, initialization follows the order of definition, so kFirstSeen has already
// called instance() here. Expecting pref to stay null means instance() does not keep its object in
// pref.
const bool kPrefNullAtStart = DecoderPreferences::pref == nullptr;

TEST(DecoderPreferences, FreshProcessHasTheDefaults)
{
    const std::vector<Switch> all = switches();
    ASSERT_EQ(kFirstSeen.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(kFirstSeen[i], all[i].defaultValue) << all[i].name;
    EXPECT_TRUE(kPrefNullAtStart);
    // pref is still expected to be null after the earlier tests and this one have used instance().
    EXPECT_EQ(DecoderPreferences::pref, nullptr);
}

TEST(DecoderPreferences, InstanceIsOneObjectForEveryThread)
{
    DecoderPreferences* first = DecoderPreferences::instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(DecoderPreferences::instance(), first);

    // Four threads call instance() at the same time, and each must get the pointer the main thread
    // got.
    std::vector<DecoderPreferences*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = DecoderPreferences::instance(); });
    for (std::thread& thread : threads)
        thread.join();
    for (DecoderPreferences* p : seen)
        EXPECT_EQ(p, first);
}

TEST(DecoderPreferences, EachSetterChangesOnlyItsOwnSwitch)
{
    DecoderPreferences& preferences = *DecoderPreferences::instance();
    const std::vector<Switch> all = switches();
    for (size_t i = 0; i < all.size(); ++i) {
        // The whole state is captured before each flip, so a setter that disturbs any other switch
        // shows up in the comparison.
        std::vector<bool> before;
        for (const Switch& s : all)
            before.push_back(s.get(preferences));

        // Flipping, rather than setting true, forces a change whatever the current value is.
        all[i].set(preferences, !before[i]);
        for (size_t j = 0; j < all.size(); ++j)
            EXPECT_EQ(all[j].get(preferences), j == i ? !before[j] : before[j])
                << "after setting " << all[i].name << ", " << all[j].name;

        // Restoring the value lets the next row and later tests start from the same state.
        all[i].set(preferences, before[i]);
        EXPECT_EQ(all[i].get(preferences), before[i]) << all[i].name;
    }
}

TEST(DecoderPreferences, AssignmentCopiesEverySwitch)
{
    DecoderPreferences& preferences = *DecoderPreferences::instance();
    const std::vector<Switch> all = switches();
    std::vector<bool> saved;
    for (const Switch& s : all)
        saved.push_back(s.get(preferences));

    // Copy the record, flip every switch, then assign the copy back.
    DecoderPreferences copy = preferences;
    // Every switch of the live record is flipped, so a field that assignment failed to copy would
    // still read the flipped value.
    for (const Switch& s : all)
        s.set(preferences, !s.get(preferences));
    preferences = copy;
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].get(preferences), saved[i]) << all[i].name;

    // Now the copy is flipped, so after the move assignment every switch must read the opposite of
    // its saved value.
    for (const Switch& s : all)
        s.set(copy, !s.get(copy));
    preferences = std::move(copy);
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].get(preferences), !saved[i]) << all[i].name;

    // Puts the instance back to the values it had when the test began.
    for (size_t i = 0; i < all.size(); ++i)
        all[i].set(preferences, saved[i]);
}

}  // namespace
