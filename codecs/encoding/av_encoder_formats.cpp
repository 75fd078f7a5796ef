// AVEncoderFormats: the codec lists of a muxer, id and name conversions, compatibility.

#include <tarn/av_encoder_formats.h>

#include <cstdio>

#include "codecs/encoding/muxer_codecs.h"
#include "codecs/host/log_client.h"

namespace tarn {

namespace {

const LogClient logClient(tlog::kModuleEncoding);

enum class CodecClass { Video, Pcm, Audio, None };

// Sorts codec ids by fixed numeric ranges. Example: 0x15001 → Audio, 0x11000 → None, so no encoder
// is looked up for it.
CodecClass classify(unsigned id)
{
    if (id < 0x10000)
        return CodecClass::Video;
    if (id <= 0x10FFF)
        return CodecClass::Pcm;
    if (id >= 0x15000 && id <= 0x16FFF)
        return CodecClass::Audio;
    return CodecClass::None;
}

// Experimental encoders are always refused. AV_SAMPLE_FMT_NONE accepts any other encoder, while a
// real sample format refuses an encoder that declares no sample formats.
bool takesSampleFormat(const AVCodec* encoder, AVSampleFormat sampleFormat)
{
    if (encoder->capabilities & AV_CODEC_CAP_EXPERIMENTAL)
        return false;
    if (sampleFormat == AV_SAMPLE_FMT_NONE)
        return true;
    if (!encoder->sample_fmts)
        return false;
    for (const AVSampleFormat* format = encoder->sample_fmts; *format != AV_SAMPLE_FMT_NONE; ++format) {
        if (*format == sampleFormat)
            return true;
    }
    return false;
}

const char* orEmpty(const char* text)
{
    return text ? text : "";
}

// The muxer for a file name and format name; logs and returns null when FFmpeg knows none.
const AVOutputFormat* guessMuxer(const char* filename, const char* formatName)
{
    // The format name is tried before the file name's extension.
    const AVOutputFormat* muxer = av_guess_format(formatName, filename, nullptr);
    if (!muxer) {
        logClient.error("tarn::AVEncoderFormats::get_codecs", nullptr,
                        "get_codecs: Could not deduce output format from file extension %s and format name %s",
                        orEmpty(filename), orEmpty(formatName));
    }
    return muxer;
}

}  // namespace

// Appends to the lists without clearing them. The defaults are the muxer's own ids, whether or not
// they appear in a list, and the sample-format filter applies only to the Audio class, not to PCM.
bool AVEncoderFormats::get_codecs(const AVOutputFormat* muxer, AVCodecID& defaultVideo, AVCodecID& defaultAudio,
                                  std::list<AVCodecID>& video, std::list<AVCodecID>& audio,
                                  std::list<AVCodecID>& pcm, AVSampleFormat sampleFormat)
{
    if (!muxer)
        return false;
    defaultVideo = muxer->video_codec;
    defaultAudio = muxer->audio_codec;
    // Every codec FFmpeg has an encoder for, in codec id order, if the muxer takes it.
    const AVCodecDescriptor* descriptor = nullptr;
    while ((descriptor = avcodec_descriptor_next(descriptor))) {
        const AVCodecID id = descriptor->id;
        const CodecClass codecClass = classify(static_cast<unsigned>(id));
        const AVCodec* encoder = codecClass == CodecClass::None ? nullptr : avcodec_find_encoder(id);
        if (!encoder)
            continue;
        if (codecClass == CodecClass::Audio && !takesSampleFormat(encoder, sampleFormat))
            continue;
        if (!encoding::muxerTakesCodec(muxer, id))
            continue;
        switch (codecClass) {
        case CodecClass::Video: video.push_back(id); break;
        case CodecClass::Pcm: pcm.push_back(id); break;
        case CodecClass::Audio: audio.push_back(id); break;
        case CodecClass::None: break;
        }
    }
    return true;
}

bool AVEncoderFormats::get_codecs(const AVOutputFormat* muxer, int& defaultVideo, int& defaultAudio,
                                  std::list<int>& video, std::list<int>& audio, std::list<int>& pcm, int sampleFormat)
{
    AVCodecID typedVideo = AV_CODEC_ID_NONE;
    AVCodecID typedAudio = AV_CODEC_ID_NONE;
    std::list<AVCodecID> videoIds, audioIds, pcmIds;
    // The int sample format is cast to AVSampleFormat unchecked; the typed lists are then appended
    // to the caller's int lists.
    if (!get_codecs(muxer, typedVideo, typedAudio, videoIds, audioIds, pcmIds, static_cast<AVSampleFormat>(sampleFormat)))
        return false;
    defaultVideo = typedVideo;
    defaultAudio = typedAudio;
    video.insert(video.end(), videoIds.begin(), videoIds.end());
    audio.insert(audio.end(), audioIds.begin(), audioIds.end());
    pcm.insert(pcm.end(), pcmIds.begin(), pcmIds.end());
    return true;
}

bool AVEncoderFormats::get_codecs(const char* filename, const char* formatName, AVCodecID& defaultVideo,
                                  AVCodecID& defaultAudio, std::list<AVCodecID>& video, std::list<AVCodecID>& audio,
                                  std::list<AVCodecID>& pcm, AVSampleFormat sampleFormat)
{
    // The names are printed to stdout before the muxer is guessed; the int overload below prints
    // nothing.
    std::printf("fsn=%s fn=%s\n", orEmpty(formatName), orEmpty(filename));
    std::fflush(stdout);
    const AVOutputFormat* muxer = guessMuxer(filename, formatName);
    if (!muxer)
        return false;
    return get_codecs(muxer, defaultVideo, defaultAudio, video, audio, pcm, sampleFormat);
}

bool AVEncoderFormats::get_codecs(const char* filename, const char* formatName, int& defaultVideo, int& defaultAudio,
                                  std::list<int>& video, std::list<int>& audio, std::list<int>& pcm, int sampleFormat)
{
    const AVOutputFormat* muxer = guessMuxer(filename, formatName);
    if (!muxer)
        return false;
    return get_codecs(muxer, defaultVideo, defaultAudio, video, audio, pcm, sampleFormat);
}

// Gives the encoder's name, which can differ from the codec's; false when FFmpeg has no encoder
// for `id`.
bool AVEncoderFormats::get_name_for_codec(AVCodecID id, std::string& name)
{
    const AVCodec* encoder = avcodec_find_encoder(id);
    if (!encoder)
        return false;
    name = encoder->name;
    return true;
}

void AVEncoderFormats::get_names_for_codecs(const std::list<AVCodecID>& ids, std::list<std::string>& names)
{
    // Ids without an encoder are skipped, so `names` can be shorter than `ids` and no longer lines
    // up with it position by position.
    for (const AVCodecID id : ids) {
        std::string name;
        if (get_name_for_codec(id, name))
            names.push_back(name);
    }
}

void AVEncoderFormats::get_names_for_codecs(const std::list<int>& ids, std::list<std::string>& names)
{
    for (const int id : ids) {
        std::string name;
        if (get_name_for_codec(static_cast<AVCodecID>(id), name))
            names.push_back(name);
    }
}

// Example: AV_CODEC_ID_PROBE → "AUTO"; an id without an encoder → "UNKNOWN".
std::string AVEncoderFormats::CodecID2cstring(AVCodecID id)
{
    if (id == AV_CODEC_ID_NONE)
        return "NO CODEC";
    if (id == AV_CODEC_ID_PROBE)
        return "AUTO";
    std::string name;
    return get_name_for_codec(id, name) ? name : "UNKNOWN";
}

// The lookup is by encoder name, so it returns the id of the codec that encoder produces.
AVCodecID AVEncoderFormats::cstring2CodecID(const char* name)
{
    if (!name)
        return AV_CODEC_ID_NONE;
    const AVCodec* encoder = avcodec_find_encoder_by_name(name);
    return encoder ? encoder->id : AV_CODEC_ID_NONE;
}

bool AVEncoderFormats::is_video_codec_compatible_with_format(const char* extension, AVCodecID id)
{
    char filename[256];
    // A dummy file name with an empty format name, so only the extension chooses the muxer;
    // snprintf cuts an extension longer than the buffer.
    std::snprintf(filename, sizeof filename, "test.%s", orEmpty(extension));
    AVCodecID defaultVideo = AV_CODEC_ID_NONE;
    AVCodecID defaultAudio = AV_CODEC_ID_NONE;
    std::list<AVCodecID> video, audio, pcm;
    if (!get_codecs(filename, "", defaultVideo, defaultAudio, video, audio, pcm, AV_SAMPLE_FMT_NONE))
        return false;
    video.sort();
    video.unique();
    // Only listed video codecs match; the muxer's default video codec counts only if it has an
    // encoder and is listed.
    for (const AVCodecID listed : video) {
        if (listed == id)
            return true;
    }
    return false;
}

void AVEncoderFormats::disp_codec_names(std::list<std::string>& /*names*/) {}

}  // namespace tarn
