// AVEncoderFormats: the textual description of muxers, logged at debug level.

#include <tarn/av_encoder_formats.h>

#include <cstdio>
#include <string>

#include "codecs/encoding/muxer_codecs.h"
#include "codecs/host/log_client.h"

namespace tarn {

namespace {

const LogClient logClient(tlog::kModuleEncoding);

// Lower-case hex without a "0x" prefix; callers add the prefix.
std::string hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

bool isPlainCharacter(unsigned character)
{
    return (character >= 'a' && character <= 'z') || (character >= '0' && character <= '9') ||
           (character >= 'A' && character <= 'Z');
}

// "[name 0xID,ABCD(0xa,0xb,0xc,0xd)]": the tag's characters low byte first, then its bytes as signed values.
std::string tagEntry(const std::string& name, AVCodecID id, unsigned tag)
{
    std::string characters;
    std::string bytes;
    for (int index = 0; index < 4; ++index) {
        const unsigned byte = (tag >> (8 * index)) & 0xFF;
        characters += isPlainCharacter(byte) ? static_cast<char>(byte) : '?';
        // Bytes of 0x80 and above are sign-extended before printing. Example: 0xC8 → "0xffffffc8".
        const int widened = static_cast<signed char>(static_cast<unsigned char>(byte));
        bytes += (index ? ",0x" : "0x") + hex(static_cast<unsigned>(widened));
    }
    return "[" + name + " 0x" + hex(static_cast<unsigned>(id)) + "," + characters + "(" + bytes + ")" + "]";
}

const char* orEmpty(const char* text)
{
    return text ? text : "";
}

}  // namespace

// An empty string for a null muxer. Otherwise a line of name, long name, MIME type and extensions,
// then the default video and audio ids with their encoder names, then FourCC tags when `verbose`;
// the PCM heading appears only when the muxer takes a PCM codec.
std::string AVEncoderFormats::describe_format(const AVOutputFormat* muxer, bool showMissing, bool verbose)
{
    if (!muxer)
        return std::string();
    AVCodecID defaultVideo = AV_CODEC_ID_NONE;
    AVCodecID defaultAudio = AV_CODEC_ID_NONE;
    std::list<AVCodecID> video, audio, pcm;
    get_codecs(muxer, defaultVideo, defaultAudio, video, audio, pcm, AV_SAMPLE_FMT_NONE);

    std::string text;
    if (verbose)
        text += "\n__________________________________________________________\n";
    text += std::string(orEmpty(muxer->name)) + "|" + orEmpty(muxer->long_name) + "|" + orEmpty(muxer->mime_type) +
            "|" + orEmpty(muxer->extensions) + "\n";
    text += std::to_string(defaultVideo) + "(" + CodecID2cstring(defaultVideo) + ")\n|\n";
    text += std::to_string(defaultAudio) + "(" + CodecID2cstring(defaultAudio) + ")|\n";
    if (verbose) {
        text += "\nFourCC tags:\n";
        // Tags of codecs with an encoder are named by the encoder; the others appear, under
        // FFmpeg's codec name, only when `showMissing` is set.
        encoding::forEachCodecTag(
            muxer,
            [&](AVCodecID id, unsigned tag) {
                std::string name;
                if (get_name_for_codec(id, name))
                    text += tagEntry(name, id, tag) + ",";
                else if (showMissing)
                    text += "(Missing" + tagEntry(avcodec_get_name(id), id, tag) + "),";
            },
            [&] { text += "|\n"; });
    }
    text += "\nVideo codecs :";
    text += "\nAudio codecs :";
    if (!pcm.empty())
        text += "\nPCM codecs   :";
    text += "\n\n";
    return text;
}

void AVEncoderFormats::display_codecs_for_format(const AVOutputFormat* muxer, bool showMissing, bool verbose)
{
    // Checked first so that no description is built while debug logging is off.
    if (!logClient.enabled(tlog::LL_debug))
        return;
    logClient.debug("tarn::AVEncoderFormats::display_codecs_for_format", nullptr, "%s",
                    describe_format(muxer, showMissing, verbose).c_str());
}

// Falls back to the "mpeg" muxer when none matches; missing encoders are never shown here.
bool AVEncoderFormats::display_codecs_for_format(const char* filename, const char* formatName, bool verbose)
{
    static const char* const kFunction = "tarn::AVEncoderFormats::display_codecs_for_format";
    const AVOutputFormat* muxer = av_guess_format(formatName, filename, nullptr);
    if (!muxer) {
        logClient.error(kFunction, nullptr, "Could not deduce output format from file extension: using MPEG.");
        muxer = av_guess_format("mpeg", nullptr, nullptr);
    }
    if (!muxer) {
        logClient.error(kFunction, nullptr, "Could not find suitable output format");
        return false;
    }
    display_codecs_for_format(muxer, false, verbose);
    return true;
}

// Walks every muxer FFmpeg registers and logs each one at debug level.
void AVEncoderFormats::list_all_formats(bool verbose)
{
    logClient.debug("tarn::AVEncoderFormats::list_all_formats", nullptr, "Codecs:");
    void* iterator = nullptr;
    while (const AVOutputFormat* muxer = av_muxer_iterate(&iterator))
        display_codecs_for_format(muxer, false, verbose);
}

}  // namespace tarn
