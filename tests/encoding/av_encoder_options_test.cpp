// Encoder options: only OpenH264 gets entries; the codec name is printed for every encoder.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include <tarn/av_encoder_options.h>

namespace tarn::test {
namespace {

// The entries sorted by key (FFmpeg keeps no promised order).
std::string entries(const AVDictionary* dictionary)
{
    // The map sorts by key, so the text is the same whatever order FFmpeg hands the entries back
    // in.
    std::map<std::string, std::string> sorted;
    const AVDictionaryEntry* entry = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry; passing the previous entry
    // steps to the next one, and null ends the loop.
    while ((entry = av_dict_get(dictionary, "", entry, AV_DICT_IGNORE_SUFFIX)))
        sorted[entry->key] = entry->value;
    std::string text;
    // Each pair becomes "key=value;", so a single preset=fast entry reads "preset=fast;".
    for (const auto& [key, value] : sorted)
        text += key + "=" + value + ";";
    return text;
}

TEST(AVEncoderOptions, NullCodecReturnsTheDictionaryAndPrintsNothing)
{
    testing::internal::CaptureStdout();
    // With no codec, a null dictionary comes back null, and a filled one comes back as the same
    // pointer with its entries untouched.
    EXPECT_EQ(AVEncoderOptions::applyDefaultEncoderOptions(nullptr, EncodeParameters(), nullptr), nullptr);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "preset", "fast", 0);
    EXPECT_EQ(AVEncoderOptions::applyDefaultEncoderOptions(nullptr, EncodeParameters(), options), options);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(entries(options), "preset=fast;");
    av_dict_free(&options);
}

TEST(AVEncoderOptions, OtherEncodersGetNoEntriesButTheirNameIsPrinted)
{
    for (const char* name : {"mpeg4", "libx264", "mjpeg"}) {
        const AVCodec* codec = avcodec_find_encoder_by_name(name);
        // The name is streamed so a failure shows which encoder this FFmpeg lacks.
        ASSERT_NE(codec, nullptr) << name;
        testing::internal::CaptureStdout();
        AVDictionary* options = AVEncoderOptions::applyDefaultEncoderOptions(codec, EncodeParameters(), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("Codec name: ") + name + "\n");
        // No entries are added, so the null dictionary stays null.
        EXPECT_EQ(options, nullptr) << name;
    }
}

TEST(AVEncoderOptions, OpenH264GetsItsThreeEntries)
{
    // Built here because this machine's FFmpeg may lack the encoder: only the short name matters.
    AVCodec openh264{};
    // Only the name and type are set; every other field stays zeroed.
    openh264.name = "libopenh264";
    openh264.type = AVMEDIA_TYPE_VIDEO;

    testing::internal::CaptureStdout();
    AVDictionary* fresh = AVEncoderOptions::applyDefaultEncoderOptions(&openh264, EncodeParameters(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Codec name: libopenh264\n");
    // The entries come out sorted by key, so the three defaults appear alphabetically.
    EXPECT_EQ(entries(fresh), "allow_skip_frames=1;iRCMode=RC_OFF_MODE;slices=32;");
    av_dict_free(&fresh);

    AVDictionary* options = nullptr;
    av_dict_set(&options, "threads", "4", 0);
    // The caller's slices=2 ends up as 32, while threads=4, which has no default, is kept.
    av_dict_set(&options, "slices", "2", 0);
    testing::internal::CaptureStdout();
    options = AVEncoderOptions::applyDefaultEncoderOptions(&openh264, EncodeParameters(), options);
    // Captured only to keep the codec name off the console; the text is not checked.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(entries(options), "allow_skip_frames=1;iRCMode=RC_OFF_MODE;slices=32;threads=4;");
    av_dict_free(&options);

    // A name that only starts like it is another encoder.
    AVCodec longer{};
    longer.name = "libopenh264x";
    testing::internal::CaptureStdout();
    // The match is on the whole name, so a longer name gets no entries and null stays null.
    EXPECT_EQ(AVEncoderOptions::applyDefaultEncoderOptions(&longer, EncodeParameters(), nullptr), nullptr);
    testing::internal::GetCapturedStdout();
}

}  // namespace
}  // namespace tarn::test
