// AVEncoder::open: muxer from the file name, effective codecs, streams, encoders, converter, file and header.

#include <tarn/av_encoder.h>
#include <tarn/av_encoder_options.h>

#include <algorithm>
#include <cstdio>

#include <sys/stat.h>

extern "C" {
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "codecs/host/log_client.h"

namespace tarn {

namespace {

const LogClient logClient(tlog::kModuleEncoding);

/// 0 = no stream, 102400 = the muxer's default, anything else = that codec.
AVCodecID effectiveCodec(int32_t requested, AVCodecID muxerDefault)
{
    if (requested == 0)
        return AV_CODEC_ID_NONE;
    // AV_CODEC_ID_PROBE is the value that picks the muxer's default codec for that kind of stream.
    // Any other nonzero value is cast to a codec id unchecked here; add_video_stream or
    // add_audio_stream refuses an id that has no encoder of the right media type.
    if (requested == AV_CODEC_ID_PROBE)
        return muxerDefault;
    return static_cast<AVCodecID>(requested);
}

/// YUV 4:2:0 in the form the encoder prefers: the first of YUV420P and YUVJ420P in its own list (the JPEG
/// encoders list the full-range form first), YUV420P when it lists none; NONE when it takes neither.
AVPixelFormat yuv420FormatFor(const AVCodec* codec)
{
    // A codec that publishes no pixel format list is assumed to take YUV420P.
    if (!codec->pix_fmts)
        return AV_PIX_FMT_YUV420P;
    for (const AVPixelFormat* format = codec->pix_fmts; *format != AV_PIX_FMT_NONE; ++format) {
        if (*format == AV_PIX_FMT_YUV420P || *format == AV_PIX_FMT_YUVJ420P)
            return *format;
    }
    return AV_PIX_FMT_NONE;
}

/// Opens an encoder with a copy of the options, so that the caller's dictionary keeps every entry.
int openEncoder(AVCodecContext* context, const AVCodec* codec, AVDictionary* options)
{
    AVDictionary* copy = nullptr;
    // avcodec_open2 removes the entries it consumes from the dictionary it is given. Working on a
    // copy lets the same options reach both the video encoder and avformat_write_header in open.
    av_dict_copy(&copy, options, 0);
    const int result = avcodec_open2(context, codec, &copy);
    av_dict_free(&copy);
    return result;
}

/// Removes a file that open created, but never a device or pipe (a failed open on /dev/full must not
/// try to delete the device).
void removeRegularFile(const std::string& filename)
{
    struct stat status {};
    // stat fails for a path that does not exist, and then nothing is removed.
    if (stat(filename.c_str(), &status) == 0 && S_ISREG(status.st_mode))
        std::remove(filename.c_str());
}

// Lets a std::unique_ptr own an AVDictionary; av_dict_free takes the pointer's address, so the
// deleter frees through its local copy.
struct DictionaryDeleter {
    void operator()(AVDictionary* dictionary) const { av_dict_free(&dictionary); }
};

}  // namespace

bool AVEncoder::open(const std::string& filename, EncodeParameters params, EncoderError& error)
{
    static const char* const kFunction = "tarn::AVEncoder::open";

    // One file per open: finish a file still being written, then start from a clean state.
    if (isWritable())
        close();
    release();

    AVFormatContext* context = nullptr;
    // FFmpeg picks the muxer from the file name's extension; when none matches, the context stays
    // null and the MPEG muxer is then tried by name.
    avformat_alloc_output_context2(&context, nullptr, nullptr, filename.c_str());
    if (!context) {
        logClient.error(kFunction, this, "Could not deduce output format from file extension: using MPEG.\n");
        avformat_alloc_output_context2(&context, nullptr, "mpeg", filename.c_str());
    }
    // Null here only if even the MPEG fallback could not be allocated.
    if (!context) {
        error.setErrorId(EncoderError::MemoryAllocationError);
        return false;
    }
    formatContext.reset(context);
    // outputMuxer is read below for the default codecs and the AVFMT_NOFILE flag, and by the write
    // code for AVFMT_TS_NEGATIVE.
    outputMuxer = context->oformat;
    if (m_bitExact)
        context->flags |= AVFMT_FLAG_BITEXACT;
    // Each packet goes to the file when it is written: a full disk is reported by the call that meets it,
    // not a buffer later, and a host that dies loses no buffered packets.
    context->flush_packets = 1;

    logClient.debug(kFunction, this, "vcid=%d", params.videoCodecId);
    logClient.debug(kFunction, this, "acid=%d", params.audioCodecId);

    // Example: audioCodecId 0 with a concrete videoCodecId gives a video-only file.
    // AV_CODEC_ID_PROBE for both takes both of the muxer's defaults, and a default of
    // AV_CODEC_ID_NONE leaves that stream out.
    m_effectiveAudioCodec = effectiveCodec(params.audioCodecId, outputMuxer->audio_codec);
    m_effectiveVideoCodec = effectiveCodec(params.videoCodecId, outputMuxer->video_codec);
    // Both absent would mean a file with no stream at all, so open refuses it before any encoder
    // is looked up.
    if (m_effectiveVideoCodec == AV_CODEC_ID_NONE && m_effectiveAudioCodec == AV_CODEC_ID_NONE) {
        error.setErrorId(EncoderError::NoCodecSpecified);
        release();
        return false;
    }

    const AVCodec* videoCodec = nullptr;
    const AVCodec* audioCodec = nullptr;
    // Starts true so that a file without video still reaches the audio step; audio is added only
    // when the video stream, if requested, was added.
    bool added = true;
    if (m_effectiveVideoCodec != AV_CODEC_ID_NONE) {
        added = add_video_stream(&videoStream, context, &videoCodec, m_effectiveVideoCodec, params);
        if (added) {
            // The target size replaces the one add_video_stream sets. It must be in place before
            // open_video, which opens the encoder and allocates its pictures at this size.
            videoStream.codecContext->width = params.targetWidth;
            videoStream.codecContext->height = params.targetHeight;
        }
    }
    if (added && m_effectiveAudioCodec != AV_CODEC_ID_NONE)
        added = add_audio_stream(&audioStream, context, &audioCodec, m_effectiveAudioCodec, params);
    if (!added) {
        // A file without a stream the host asked for would look written but be incomplete.
        error.setErrorId(EncoderError::AddStreamFailed);
        release();
        return false;
    }

    // Bit-exact mode also goes onto each codec context that exists, before the encoders are
    // opened, since avcodec_open2 reads the flags then.
    if (m_bitExact) {
        for (OutputStream* ost : {&videoStream, &audioStream}) {
            if (ost->codecContext)
                ost->codecContext->flags |= AV_CODEC_FLAG_BITEXACT;
        }
    }

    // With a null start dictionary, the result is null unless the video codec is libopenh264. The
    // unique_ptr frees whatever dictionary is left on every return below.
    std::unique_ptr<AVDictionary, DictionaryDeleter> options(
        AVEncoderOptions::applyDefaultEncoderOptions(videoCodec, params, nullptr));
    if (videoCodec && m_extraVideoOptions) {
        // av_dict_copy may reallocate the dictionary, so ownership is taken out for the call and
        // handed back with the pointer it leaves. With flags 0, an extra option replaces a default
        // of the same key.
        AVDictionary* merged = options.release();
        av_dict_copy(&merged, m_extraVideoOptions.get(), 0);
        options.reset(merged);
    }

    bool opened = true;
    if (videoCodec)
        opened = open_video(videoCodec, &videoStream, options.get());
    if (opened && audioCodec) {
        // The buffer is allocated before open_audio. If allocation fails, its size is recorded as
        // 0 and open goes on.
        audioOutBuffer.reset(static_cast<uint8_t*>(av_malloc(kAudioOutBufferSize)));
        audioOutBufferSize = audioOutBuffer ? kAudioOutBufferSize : 0;
        // The audio encoder is opened with no options; the dictionary built above is for the video
        // encoder only.
        opened = open_audio(audioCodec, &audioStream, nullptr);
        if (opened)
            m_audioFrameSize = audioStream.frame->nb_samples;
    }
    if (!opened) {
        error.setErrorId(EncoderError::OpenCodecsFailed);
        release();
        return false;
    }

    // A muxer with AVFMT_NOFILE does its own output, so no file is opened here and none is removed
    // on failure below.
    const bool createsFile = !(outputMuxer->flags & AVFMT_NOFILE);
    if (createsFile) {
        const int result = avio_open(&context->pb, filename.c_str(), AVIO_FLAG_WRITE);
        if (result < 0) {
            logClient.error(kFunction, this, "Could not open '%s': %s", filename.c_str(),
                            ffmpegErrorCodeToString(result).c_str());
            error.setErrorId(EncoderError::OpenFileFailed);
            error.setAdditionalInfo(ffmpegErrorCodeToString(result));
            release();
            return false;
        }
    }

    // The muxer takes the same dictionary and may remove the entries it recognises or replace it;
    // the pointer it leaves is handed back so that the unique_ptr frees it.
    AVDictionary* headerOptions = options.release();
    int result = avformat_write_header(context, &headerOptions);
    options.reset(headerOptions);
    // The header may still sit in the output buffer: a file that cannot take it (a full disk) fails here,
    // not after the host has handed over its pictures.
    if (result >= 0 && context->pb) {
        avio_flush(context->pb);
        // result is non-negative here, so std::min keeps it unless the flush recorded an error.
        // Example: result 0 with pb->error AVERROR(ENOSPC) gives AVERROR(ENOSPC).
        result = std::min(result, context->pb->error);
    }
    if (result < 0) {
        logClient.error(kFunction, this, "Error occurred when opening output file: %s",
                        ffmpegErrorCodeToString(result).c_str());
        error.setErrorId(EncoderError::WriteHeaderFailed);
        error.setAdditionalInfo(ffmpegErrorCodeToString(result));
        release();
        // The file holds no usable header: leave nothing behind that looks like a written file.
        if (createsFile)
            removeRegularFile(filename);
        return false;
    }
    // close flushes the encoders and writes the trailer only while this is set.
    m_headerWritten = true;
    return true;
}

// Finds the encoder for id and requires it to be a video encoder, then adds a stream to oc and
// fills a codec context from params. On any failure it returns false with ost->codecContext
// unchanged; when no suitable encoder exists, *codec is also null.
bool AVEncoder::add_video_stream(OutputStream* ost, AVFormatContext* oc, const AVCodec** codec, AVCodecID id,
                                 EncodeParameters params)
{
    static const char* const kFunction = "tarn::AVEncoder::add_video_stream";
    *codec = avcodec_find_encoder(id);
    if (!*codec || (*codec)->type != AVMEDIA_TYPE_VIDEO) {
        *codec = nullptr;
        logClient.error(kFunction, nullptr, "Could not find encoder for '%s'", avcodec_get_name(id));
        return false;
    }
    ost->stream = avformat_new_stream(oc, nullptr);
    if (!ost->stream) {
        logClient.error(kFunction, nullptr, "Could not allocate video stream");
        return false;
    }
    // The stream's id is its index in oc, so the first stream added gets 0.
    ost->stream->id = static_cast<int>(oc->nb_streams) - 1;
    // The unique_ptr frees the context on each failure return; only a completed setup moves it
    // into ost.
    std::unique_ptr<AVCodecContext, AVCodecContextDeleter> context(avcodec_alloc_context3(*codec));
    if (!context) {
        logClient.error(kFunction, nullptr, "Could not alloc an encoding context for video");
        return false;
    }
    AVCodecContext* c = context.get();
    c->codec_id = id;
    c->bit_rate = static_cast<int64_t>(params.videoBitrate);
    c->bit_rate_tolerance = params.videoBitrateTolerance;
    c->width = 352;
    c->height = 288;
    // The time base is fps2/fps1, the length of one picture. Example: fps1 30000 and fps2 1001
    // give 1001/30000 seconds, so each picture's pts is one more than the last.
    ost->stream->time_base = AVRational{params.fps2, params.fps1};
    c->time_base = ost->stream->time_base;
    c->gop_size = params.gop;
    // This is NONE when the encoder takes neither 4:2:0 form. open_video then cannot succeed,
    // because alloc_picture refuses that format.
    c->pix_fmt = yuv420FormatFor(*codec);
    // The JPEG encoders take full-range pictures: encode_video brings every picture to that range.
    if (c->pix_fmt == AV_PIX_FMT_YUVJ420P)
        c->color_range = AVCOL_RANGE_JPEG;
    // A zero or negative part means "unknown", which FFmpeg spells 0/1.
    const AVRational aspect = params.pixelAspectX > 0 && params.pixelAspectY > 0
                                  ? AVRational{params.pixelAspectX, params.pixelAspectY}
                                  : AVRational{0, 1};
    ost->stream->sample_aspect_ratio = aspect;
    c->sample_aspect_ratio = aspect;
    if (c->codec_id == AV_CODEC_ID_MPEG1VIDEO)
        c->mb_decision = FF_MB_DECISION_RD;
    // Muxers with AVFMT_GLOBALHEADER carry the codec's setup data once, in the file header, so the
    // encoder is asked to produce it apart from the packets.
    if (oc->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ost->codecContext = std::move(context);
    return true;
}

// Audio counterpart of add_video_stream, with the same failure rules. Sample format, rate and
// channel layout are each chosen from what the encoder lists.
bool AVEncoder::add_audio_stream(OutputStream* ost, AVFormatContext* oc, const AVCodec** codec, AVCodecID id,
                                 EncodeParameters params)
{
    static const char* const kFunction = "tarn::AVEncoder::add_audio_stream";
    *codec = avcodec_find_encoder(id);
    if (!*codec || (*codec)->type != AVMEDIA_TYPE_AUDIO) {
        *codec = nullptr;
        logClient.error(kFunction, nullptr, "Could not find encoder for '%s'", avcodec_get_name(id));
        return false;
    }
    ost->stream = avformat_new_stream(oc, nullptr);
    if (!ost->stream) {
        logClient.error(kFunction, nullptr, "Could not allocate audio stream");
        return false;
    }
    ost->stream->id = static_cast<int>(oc->nb_streams) - 1;
    std::unique_ptr<AVCodecContext, AVCodecContextDeleter> context(avcodec_alloc_context3(*codec));
    if (!context) {
        logClient.error(kFunction, nullptr, "Could not alloc an encoding context for audio");
        return false;
    }
    AVCodecContext* c = context.get();
    // The first listed sample format is taken; open_audio's converter turns the host's interleaved
    // 16-bit samples into it.
    c->sample_fmt = (*codec)->sample_fmts ? (*codec)->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    c->bit_rate = static_cast<int64_t>(params.audioBitrate);

    c->sample_rate = params.audioSampleRate;
    // The requested rate is kept only if the encoder lists it; otherwise the first listed rate is
    // used. Example: a list of 48000 and 44100 gives 44100 when 44100 is requested and 48000 when
    // 22050 is requested. The list ends at 0.
    if (const int* rates = (*codec)->supported_samplerates) {
        c->sample_rate = rates[0];
        for (; *rates; ++rates) {
            if (*rates == params.audioSampleRate)
                c->sample_rate = params.audioSampleRate;
        }
    }

    AVChannelLayout wanted{};
    // Any audioChannels value other than 2 gives the default one-channel layout.
    av_channel_layout_default(&wanted, params.audioChannels == 2 ? 2 : 1);
    const AVChannelLayout* chosen = &wanted;
    // Same rule as for the rate: the encoder's first layout is used unless the wanted one is
    // listed. The list ends at an entry with no channels.
    if (const AVChannelLayout* layouts = (*codec)->ch_layouts) {
        chosen = &layouts[0];
        for (; layouts->nb_channels; ++layouts) {
            if (av_channel_layout_compare(layouts, &wanted) == 0)
                chosen = &wanted;
        }
    }
    // A copy is needed because chosen may point at the local wanted, which does not outlive this
    // call.
    if (av_channel_layout_copy(&c->ch_layout, chosen) < 0) {
        logClient.error(kFunction, nullptr, "Could not alloc an encoding context for audio");
        return false;
    }

    // One tick per sample, so pts values count samples; for example, 48000 Hz gives a time base of
    // 1/48000.
    ost->stream->time_base = AVRational{1, c->sample_rate};
    c->time_base = ost->stream->time_base;
    if (oc->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ost->codecContext = std::move(context);
    return true;
}

// Opens the encoder with the given options, then allocates the picture that encode_video fills and
// sends. The stream parameters are taken from the context only after the open.
bool AVEncoder::open_video(const AVCodec* codec, OutputStream* ost, AVDictionary* options)
{
    static const char* const kFunction = "tarn::AVEncoder::open_video";
    AVCodecContext* c = ost->codecContext.get();
    const int result = openEncoder(c, codec, options);
    if (result < 0) {
        logClient.error(kFunction, nullptr, "Could not open video codec: %s", ffmpegErrorCodeToString(result).c_str());
        return false;
    }
    ost->frame = alloc_picture(c->pix_fmt, c->width, c->height);
    if (!ost->frame) {
        logClient.error(kFunction, nullptr, "Could not allocate video frame");
        return false;
    }
    // Cleared first, so tmpFrame is null exactly when the encoder takes YUV420P itself.
    ost->tmpFrame.reset();
    if (c->pix_fmt != AV_PIX_FMT_YUV420P) {
        ost->tmpFrame = alloc_picture(AV_PIX_FMT_YUV420P, c->width, c->height);
        if (!ost->tmpFrame) {
            logClient.error(kFunction, nullptr, "Could not allocate temporary picture");
            return false;
        }
    }
    // Copied after the open, so the stream gets what the open settled, such as setup data for
    // global headers.
    if (avcodec_parameters_from_context(ost->stream->codecpar, c) < 0) {
        logClient.error(kFunction, nullptr, "Could not copy the stream parameters");
        return false;
    }
    return true;
}

// Opens the encoder, allocates one frame in its sample format and one in interleaved 16-bit of the
// same length, and sets up the converter between them. encode_audio needs all three.
bool AVEncoder::open_audio(const AVCodec* codec, OutputStream* ost, AVDictionary* options)
{
    static const char* const kFunction = "tarn::AVEncoder::open_audio";
    AVCodecContext* c = ost->codecContext.get();
    int result = openEncoder(c, codec, options);
    if (result < 0) {
        logClient.error(kFunction, nullptr, "Could not open audio codec: %s", ffmpegErrorCodeToString(result).c_str());
        return false;
    }
    // Encoders of variable frame size (PCM) take frames of any length: give them 10000 samples per channel.
    const int samplesPerFrame = (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || c->frame_size < 1
                                    ? kVariableAudioFrameSize
                                    : c->frame_size;
    // Example: an encoder with frame_size 1024 and no variable-size capability gives 1024 samples
    // per channel in both frames.
    ost->frame = alloc_audio_frame(c->sample_fmt, c->ch_layout, c->sample_rate, samplesPerFrame);
    ost->tmpFrame = alloc_audio_frame(AV_SAMPLE_FMT_S16, c->ch_layout, c->sample_rate, samplesPerFrame);
    // Encoding needs both frames; without them every encode_audio call would fail.
    if (!ost->frame || !ost->tmpFrame)
        return false;
    if (avcodec_parameters_from_context(ost->stream->codecpar, c) < 0) {
        logClient.error(kFunction, nullptr, "Could not copy the stream parameters");
        return false;
    }
    ost->swrContext.reset(swr_alloc());
    SwrContext* converter = ost->swrContext.get();
    if (!converter) {
        logClient.error(kFunction, nullptr, "Could not allocate resampler context");
        return false;
    }
    // Only the sample format changes (interleaved 16-bit to the encoder's); rate and layout stay.
    av_opt_set_chlayout(converter, "in_chlayout", &c->ch_layout, 0);
    av_opt_set_int(converter, "in_sample_rate", c->sample_rate, 0);
    av_opt_set_sample_fmt(converter, "in_sample_fmt", AV_SAMPLE_FMT_S16, 0);
    av_opt_set_chlayout(converter, "out_chlayout", &c->ch_layout, 0);
    av_opt_set_int(converter, "out_sample_rate", c->sample_rate, 0);
    av_opt_set_sample_fmt(converter, "out_sample_fmt", c->sample_fmt, 0);
    result = swr_init(converter);
    if (result < 0) {
        logClient.error(kFunction, nullptr, "Failed to initialize the resampling context (%d)", result);
        return false;
    }
    return true;
}

// Allocates a picture in one of the three planar YUV formats the encoding code handles, with
// buffers aligned to 32 bytes. Any other format, or a failed frame or buffer allocation, gives
// null.
std::unique_ptr<AVFrame, AVFrameDeleter> AVEncoder::alloc_picture(AVPixelFormat format, int width, int height)
{
    static const char* const kFunction = "tarn::AVEncoder::alloc_picture";
    if (format != AV_PIX_FMT_YUV420P && format != AV_PIX_FMT_YUV422P && format != AV_PIX_FMT_YUVJ420P) {
        logClient.error(kFunction, nullptr, "Invalid pixel format for encoding");
        logClient.debug(kFunction, nullptr, "This pixel format is %d", static_cast<int>(format));
        logClient.debug(kFunction, nullptr, "We support only YUV(J)420P and YUV422P format");
        logClient.debug(kFunction, nullptr, "AV_PIX_FMT_YUV420P=%d", static_cast<int>(AV_PIX_FMT_YUV420P));
        return nullptr;
    }
    std::unique_ptr<AVFrame, AVFrameDeleter> picture(av_frame_alloc());
    if (!picture)
        return nullptr;
    picture->format = format;
    picture->width = width;
    picture->height = height;
    if (av_frame_get_buffer(picture.get(), 32) < 0) {
        logClient.error(kFunction, nullptr, "Could not allocate frame data.");
        return nullptr;
    }
    return picture;
}

// Allocates an audio frame with its own copy of the channel layout. An nbSamples of 0 gives a
// frame without sample buffers, since av_frame_get_buffer could not size them.
std::unique_ptr<AVFrame, AVFrameDeleter> AVEncoder::alloc_audio_frame(AVSampleFormat format,
                                                                      const AVChannelLayout& channelLayout,
                                                                      int sampleRate, int nbSamples)
{
    static const char* const kFunction = "tarn::AVEncoder::alloc_audio_frame";
    std::unique_ptr<AVFrame, AVFrameDeleter> frame(av_frame_alloc());
    if (!frame) {
        logClient.error(kFunction, nullptr, "Error allocating an audio frame.");
        return nullptr;
    }
    frame->format = format;
    if (av_channel_layout_copy(&frame->ch_layout, &channelLayout) < 0) {
        logClient.error(kFunction, nullptr, "Error allocating an audio frame.");
        return nullptr;
    }
    frame->sample_rate = sampleRate;
    frame->nb_samples = nbSamples;
    if (nbSamples != 0) {
        // Alignment 0 lets FFmpeg choose the alignment for the current CPU.
        const int result = av_frame_get_buffer(frame.get(), 0);
        if (result < 0) {
            logClient.error(kFunction, nullptr, "Error allocating an audio buffer: %s",
                            ffmpegErrorCodeToString(result).c_str());
            return nullptr;
        }
    }
    return frame;
}

}  // namespace tarn
