// tarn-codecs formats: lists the muxers FFmpeg can write, or describes one with the encoders it accepts.

#include <cstdio>
#include <list>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

#include <tarn/av_encoder_formats.h>

#include "tarn-codecs/command.h"

namespace tarntool {
namespace {

// Joins the names with single spaces; an empty list reads "(none)".
std::string joined(const std::list<std::string>& names)
{
    std::string text;
    for (const auto& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text.empty() ? "(none)" : text;
}

// Lists every muxer av_muxer_iterate yields, with its default video and audio codecs; a muxer with
// no long name gets an empty description.
void listMuxers()
{
    void* iterator = nullptr;
    std::printf("%-16s %-12s %-12s %s\n", "muxer", "video", "audio", "description");
    while (const AVOutputFormat* muxer = av_muxer_iterate(&iterator)) {
        std::printf("%-16s %-12s %-12s %s\n", muxer->name,
                    tarn::AVEncoderFormats::CodecID2cstring(muxer->video_codec).c_str(),
                    tarn::AVEncoderFormats::CodecID2cstring(muxer->audio_codec).c_str(),
                    muxer->long_name ? muxer->long_name : "");
    }
}

int describe(const std::string& fileOrExtension, bool verbose)
{
    // A bare extension such as "mkv" becomes "x.mkv" so av_guess_format can match it by file name;
    // text containing a dot is used as given.
    const std::string file =
        fileOrExtension.find('.') == std::string::npos ? "x." + fileOrExtension : fileOrExtension;
    // Only the file name is given to av_guess_format, with no short name or MIME type.
    const AVOutputFormat* muxer = av_guess_format(nullptr, file.c_str(), nullptr);
    if (!muxer) {
        std::fprintf(stderr, "formats: FFmpeg has no muxer for %s\n", file.c_str());
        return 1;
    }
    // The listing tries codecs on in-memory muxers, which report each refusal at error level: here the
    // refusals are the answer, so they are shown only when FFmpeg's log was asked for.
    if (av_log_get_level() <= AV_LOG_ERROR)
        av_log_set_level(AV_LOG_FATAL);
    std::fputs(tarn::AVEncoderFormats::describe_format(muxer, false, verbose).c_str(), stdout);
    // Both defaults start as AV_CODEC_ID_NONE for get_codecs to fill in.
    AVCodecID defaultVideo = AV_CODEC_ID_NONE, defaultAudio = AV_CODEC_ID_NONE;
    std::list<AVCodecID> video, audio, pcm;
    tarn::AVEncoderFormats::get_codecs(muxer, defaultVideo, defaultAudio, video, audio, pcm, AV_SAMPLE_FMT_NONE);
    // std::list::unique removes only adjacent repeats, so each list is sorted first to drop every
    // duplicate id.
    for (auto* ids : {&video, &audio, &pcm}) {
        ids->sort();
        ids->unique();
    }
    std::list<std::string> videoNames, audioNames, pcmNames;
    tarn::AVEncoderFormats::get_names_for_codecs(video, videoNames);
    tarn::AVEncoderFormats::get_names_for_codecs(audio, audioNames);
    tarn::AVEncoderFormats::get_names_for_codecs(pcm, pcmNames);
    std::printf("default video: %s\ndefault audio: %s\nvideo encoders: %s\naudio encoders: %s\nPCM encoders: %s\n",
                tarn::AVEncoderFormats::CodecID2cstring(defaultVideo).c_str(),
                tarn::AVEncoderFormats::CodecID2cstring(defaultAudio).c_str(), joined(videoNames).c_str(),
                joined(audioNames).c_str(), joined(pcmNames).c_str());
    return 0;
}

// Accepts --verbose any number of times and at most one target not starting with "--"; a second
// target or any other option prints the usage and returns 2. With no target all muxers are listed.
int runFormats(const Arguments& arguments)
{
    bool verbose = false;
    std::string target;
    for (const auto& argument : arguments) {
        if (argument == "--verbose") {
            verbose = true;
        } else if (target.empty() && argument.rfind("--", 0) != 0) {
            target = argument;
        } else {
            std::fprintf(stderr, "usage: tarn-codecs formats [--verbose] [FILE-OR-EXTENSION]\n");
            return 2;
        }
    }
    if (target.empty()) {
        listMuxers();
        return 0;
    }
    return describe(target, verbose);
}

const CommandRegistration registration(
    "formats", "formats [--verbose] [FILE-OR-EXTENSION]   lists muxers, or the codecs one of them accepts", runFormats);

}  // namespace
}  // namespace tarntool
