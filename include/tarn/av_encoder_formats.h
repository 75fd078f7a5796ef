#pragma once

#include <list>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <tarn/export.h>

namespace tarn {

/// Which container formats FFmpeg can write and which encoders each one accepts, for hosts filling
/// `EncodeParameters`. Touches no file; any thread.
///
/// A muxer's codecs are the codec ids that have an encoder and that the muxer takes, as FFmpeg's public API
/// tells (`avformat_query_codec`, checked against the muxer's own initialisation in memory, so that a codec
/// the muxer takes only as experimental, such as FLAC in MP4, is not listed; muxers without codec tables
/// such as MPEG-TS, MPEG-PS, WebM and Ogg list theirs too). Classified by id: below 0x10000 video,
/// 0x10000 to 0x10FFF PCM, 0x15000 to 0x16FFF audio; others are not listed. Audio encoders flagged
/// experimental are left out, and with a sample format other than AV_SAMPLE_FMT_NONE only encoders listing
/// that format stay. Lists are appended to, never cleared, in codec id order, each id once. The answers
/// are kept for the process after the first question about a muxer; asking may make FFmpeg log the
/// refusals of its muxers.
class TARN_CODECS_EXPORT AVEncoderFormats {
public:
    /// False for a null muxer (outputs untouched); else the muxer's default codecs and the three lists.
    static bool get_codecs(const AVOutputFormat* muxer, int& defaultVideo, int& defaultAudio, std::list<int>& video,
                           std::list<int>& audio, std::list<int>& pcm, int sampleFormat);
    /// The same with typed ids and sample format.
    static bool get_codecs(const AVOutputFormat* muxer, AVCodecID& defaultVideo, AVCodecID& defaultAudio,
                           std::list<AVCodecID>& video, std::list<AVCodecID>& audio, std::list<AVCodecID>& pcm,
                           AVSampleFormat sampleFormat);
    /// The same for the muxer FFmpeg guesses from a format name and/or file name; false (with an error-level
    /// message) when there is none. The typed variant first prints "fsn=<format> fn=<file>" on standard output.
    static bool get_codecs(const char* filename, const char* formatName, int& defaultVideo, int& defaultAudio,
                           std::list<int>& video, std::list<int>& audio, std::list<int>& pcm, int sampleFormat);
    /// The same with typed ids and sample format.
    static bool get_codecs(const char* filename, const char* formatName, AVCodecID& defaultVideo,
                           AVCodecID& defaultAudio, std::list<AVCodecID>& video, std::list<AVCodecID>& audio,
                           std::list<AVCodecID>& pcm, AVSampleFormat sampleFormat);

    /// The short name of the id's encoder; false (name unchanged) without encoder.
    static bool get_name_for_codec(AVCodecID id, std::string& name);
    /// Appends the encoder short name of each id, in order; ids without encoder are skipped.
    static void get_names_for_codecs(const std::list<int>& ids, std::list<std::string>& names);
    /// The same for typed ids.
    static void get_names_for_codecs(const std::list<AVCodecID>& ids, std::list<std::string>& names);
    /// "NO CODEC" for 0, "AUTO" for AV_CODEC_ID_PROBE, the encoder's short name, or "UNKNOWN".
    static std::string CodecID2cstring(AVCodecID id);
    /// The id of the encoder of that name; AV_CODEC_ID_NONE when none (or for null).
    static AVCodecID cstring2CodecID(const char* name);
    /// Whether the muxer of "test.<extension>" takes the video codec (as `get_codecs` lists) and it has an
    /// encoder.
    static bool is_video_codec_compatible_with_format(const char* extension, AVCodecID id);

    /// Logs (debug level, module 32) the description of one muxer; verbose adds the tag tables (per table,
    /// each codec with the first tag the table gives it, in codec id order).
    static void display_codecs_for_format(const AVOutputFormat* muxer, bool showMissing, bool verbose);
    /// Describes the muxer guessed from the names, or the MPEG program stream muxer after an error message;
    /// false when even that is missing.
    static bool display_codecs_for_format(const char* filename, const char* formatName, bool verbose);
    /// Describes every muxer FFmpeg has.
    static void list_all_formats(bool verbose);
    /// Does nothing (the codec names of a description are not printed).
    static void disp_codec_names(std::list<std::string>& names);

    /// The description text that display_codecs_for_format logs.
    static std::string describe_format(const AVOutputFormat* muxer, bool showMissing, bool verbose);
};

}  // namespace tarn
