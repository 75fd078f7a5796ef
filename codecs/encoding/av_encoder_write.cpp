// AVEncoder: encoding pictures and audio, passing encoded video through, comparing time stamps, closing.

#include <tarn/av_encoder.h>

#include <algorithm>
#include <cstring>
#include <new>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

#include "codecs/encoding/passthrough_stream.h"
#include "codecs/host/log_client.h"
#include "codecs/planes/av_frame_planes.h"
#include "codecs/planes/range_levels.h"

namespace tarn {

namespace {

const LogClient logClient(tlog::kModuleEncoding);

}  // namespace

int AVEncoder::write_frame(AVFormatContext* formatContext, const AVRational* timeBase, AVStream* stream,
                           AVPacket* packet)
{
    av_packet_rescale_ts(packet, *timeBase, stream->time_base);
    packet->stream_index = stream->index;
    return av_interleaved_write_frame(formatContext, packet);
}

namespace {

// A muxer that takes negative time stamps (AVFMT_TS_NEGATIVE: the ISO media family) keeps a B-frame stream's
// decode delay inside the track. Were the track's end taken from the packet written last, in decode order,
// the pictures shown after that packet would fall outside the presentation; so the last packet is stretched
// to reach the end of the latest picture, which moves no picture in time. FFmpeg describes no muxer
// property for where a track ends, and FFmpeg 5.1's ISO muxers take it from the latest presentation time
// (no picture is lost without the stretch either); keeping negative time stamps is the property that puts
// the delay into the track.
bool endsTrackAtLastPacket(const AVOutputFormat* muxer)
{
    return muxer && (muxer->flags & AVFMT_TS_NEGATIVE);
}

}  // namespace

int AVEncoder::send_and_write(OutputStream& ost, const AVFrame* frame, const char* function,
                              const char* sendMessage, const char* receiveMessage, const char* writeMessage)
{
    AVCodecContext* context = ost.codecContext.get();
    int result = avcodec_send_frame(context, frame);
    if (result < 0) {
        // A flush of an encoder that is already flushed is not an error.
        if (!frame && result == AVERROR_EOF)
            return 0;
        logClient.error(function, this, sendMessage, ffmpegErrorCodeToString(result).c_str());
        return result;
    }
    const bool isVideo = context->codec_type == AVMEDIA_TYPE_VIDEO;
    const bool stretchLast = isVideo && !frame && endsTrackAtLastPacket(outputMuxer);

    int written = 0;
    auto writeOne = [&](AVPacket* packet) {
        const int size = packet->size;
        const int status = write_frame(formatContext.get(), &context->time_base, ost.stream, packet);
        av_packet_unref(packet);
        if (status < 0) {
            logClient.error(function, this, writeMessage, ffmpegErrorCodeToString(status).c_str());
            return status;
        }
        written += size;
        return 0;
    };

    // Take every packet the encoder has ready, so that the next send never meets a full encoder.
    AVPacket* packet = m_packet.get();
    for (;;) {
        result = avcodec_receive_packet(context, packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            break;
        if (result < 0) {
            logClient.error(function, this, receiveMessage, ffmpegErrorCodeToString(result).c_str());
            return result;
        }
        if (isVideo) {
            // Every picture lasts one tick of the frame rate.
            if (packet->duration <= 0)
                packet->duration = 1;
            if (packet->pts != AV_NOPTS_VALUE)
                m_videoEndPts = std::max(m_videoEndPts, packet->pts + packet->duration);
        }
        if (stretchLast) {
            // Keep each packet until the next one shows it is not the last.
            if (!m_heldPacket)
                m_heldPacket.reset(av_packet_alloc());
            if (!m_heldPacket)
                return AVERROR(ENOMEM);
            if (m_heldPacket->size > 0 && (result = writeOne(m_heldPacket.get())) < 0)
                return result;
            av_packet_move_ref(m_heldPacket.get(), packet);
            continue;
        }
        if ((result = writeOne(packet)) < 0)
            return result;
    }
    if (stretchLast && m_heldPacket && m_heldPacket->size > 0) {
        AVPacket* last = m_heldPacket.get();
        if (last->pts != AV_NOPTS_VALUE && last->pts + last->duration < m_videoEndPts)
            last->duration = m_videoEndPts - last->pts;
        if ((result = writeOne(last)) < 0)
            return result;
    }
    return written;
}

int AVEncoder::encode_video(unsigned char* y, unsigned char* u, unsigned char* v, unsigned int strideY,
                            unsigned int strideU, unsigned int strideV)
{
    return encode_video_range(y, u, v, strideY, strideU, strideV, ColorRange::Studio);
}

int AVEncoder::encode_video_range(unsigned char* y, unsigned char* u, unsigned char* v, unsigned int strideY,
                                  unsigned int strideU, unsigned int strideV, ColorRange range)
{
    static const char* const kFunction = "tarn::AVEncoder::encode_video";
    if (!isWritable() || !videoStream.codecContext || !y || !u || !v)
        return AVERROR(EINVAL);
    if (const int failure = outputFailure())
        return failure;
    // The caller's planes are a 4:2:0 picture of the encoder's size at the given strides (the caller
    // vouches for their memory); they are copied through views of that shape.
    const AVCodecContext* context = videoStream.codecContext.get();
    tarn::planes::PictureShape input;
    if (!tarn::planes::describePicture(AV_PIX_FMT_YUV420P, context->width, context->height, input))
        return AVERROR(EINVAL);
    const uint8_t* const inputPlanes[3] = {y, u, v};
    const unsigned int inputStrides[3] = {strideY, strideU, strideV};
    tarn::planes::PlaneView from[3];
    for (int i = 0; i < 3; ++i) {
        const tarn::planes::PlaneShape& plane = input.planes[i];
        from[i] = tarn::planes::PlaneView::spanning(inputPlanes[i], inputStrides[i], plane.rowBytes, plane.rows);
        if (!from[i])
            return AVERROR(EINVAL);
    }

    // The encoder may keep the picture past this call (look-ahead, B-frames), so it gets its own copy;
    // make_writable gives a fresh buffer only while the encoder still holds the previous one.
    AVFrame* picture = videoStream.frame.get();
    if (!picture || av_frame_make_writable(picture) < 0) {
        logClient.error(kFunction, this, "Error allocation picture");
        return -1;
    }
    tarn::planes::MutablePlaneView to[4];
    if (!tarn::planes::viewFrame(*picture, input, to) || !tarn::planes::copyRows(from[0], to[0]) ||
        !tarn::planes::copyRows(from[1], to[1]) || !tarn::planes::copyRows(from[2], to[2]))
        return AVERROR(EINVAL);
    // The picture at the stream's levels: full range for the JPEG encoders (JFIF has no other), studio
    // range for the rest.
    const ColorRange streamRange = context->pix_fmt == AV_PIX_FMT_YUVJ420P || context->color_range == AVCOL_RANGE_JPEG
                                       ? ColorRange::Full
                                       : ColorRange::Studio;
    if (range != streamRange) {
        for (int i = 0; i < 3; ++i)
            tarn::planes::mapLevels(to[i], tarn::planes::levelTable(range, streamRange, i > 0));
    }
    picture->pts = videoStream.nextPts++;

    return send_and_write(videoStream, picture, kFunction, "Error sending the frame to the encoder: %s",
                          "Error encoding video frame: %s", "Error writing video frame: %s");
}

int AVEncoder::encode_audio(short* samples, unsigned char* /*outBuffer*/, int /*outBufferSize*/)
{
    static const char* const kFunction = "tarn::AVEncoder::encode_audio";
    if (!isWritable() || !audioStream.codecContext || !samples)
        return AVERROR(EINVAL);
    if (const int failure = outputFailure())
        return failure;
    AVCodecContext* context = audioStream.codecContext.get();
    AVFrame* input = audioStream.tmpFrame.get();
    AVFrame* converted = audioStream.frame.get();
    const int channels = context->ch_layout.nb_channels;

    // The input is interleaved 16-bit: its size is counted in that format, not in the encoder's.
    const int inputBytes = av_get_bytes_per_sample(AV_SAMPLE_FMT_S16) * m_audioFrameSize * channels;
    input->sample_rate = inputSampleRate;
    input->nb_samples = m_audioFrameSize;
    int result = avcodec_fill_audio_frame(input, channels, AV_SAMPLE_FMT_S16, reinterpret_cast<uint8_t*>(samples),
                                          inputBytes, 1);
    if (result < 0) {
        logClient.error(kFunction, this, "Audio encoding failed: %s", ffmpegErrorCodeToString(result).c_str());
        return result;
    }
    input->pts = audioStream.nextPts;
    audioStream.nextPts += input->nb_samples;

    const int rate = context->sample_rate;
    int64_t outputSamples = av_rescale_rnd(swr_get_delay(audioStream.swrContext.get(), rate) + input->nb_samples,
                                           rate, rate, AV_ROUND_UP);
    result = av_frame_make_writable(converted);
    if (result < 0) {
        logClient.error(kFunction, this, "Couldn't make frame writeable: %s", ffmpegErrorCodeToString(result).c_str());
        return result;
    }
    // Never more than the frame holds (the converter changes no rate, so it has no delay to add).
    outputSamples = std::min<int64_t>(outputSamples, m_audioFrameSize);
    result = swr_convert(audioStream.swrContext.get(), converted->data, static_cast<int>(outputSamples),
                         const_cast<const uint8_t**>(input->data), input->nb_samples);
    if (result < 0) {
        logClient.error(kFunction, this, "Error while converting audio: %s", ffmpegErrorCodeToString(result).c_str());
        return result;
    }
    converted->nb_samples = result;
    converted->pts = av_rescale_q(audioStream.samplesCount, AVRational{1, rate}, context->time_base);
    audioStream.samplesCount += outputSamples;

    result = send_and_write(audioStream, converted, kFunction, "avcodec_send_frame failed: %s",
                            "Error encoding audio frame: %s", "Error writing audio frame: %s");
    return result < 0 ? result : kAVSuccess;
}

int AVEncoder::output_encoded_video(unsigned char* data, int size)
{
    static const char* const kFunction = "tarn::AVEncoder::output_encoded_video";
    if (size < 1)
        return size;
    if (!isWritable() || !videoStream.codecContext || !data || outputFailure())
        return -1;
    if (!m_passthrough)
        m_passthrough.reset(new (std::nothrow) encoding::PassthroughStream(videoStream.codecContext->codec_id));
    if (!m_passthrough || m_passthrough->add(data, size) < 0) {
        logClient.error(kFunction, this, "Error while writing video frame");
        return -1;
    }
    ++videoStream.nextPts;
    return write_passthrough(false) < 0 ? -1 : size;
}

int AVEncoder::write_passthrough(bool finishing)
{
    static const char* const kFunction = "tarn::AVEncoder::output_encoded_video";
    if (!m_passthrough)
        return 0;
    if (finishing)
        m_passthrough->finish();
    while (encoding::PassthroughPacket packet = m_passthrough->next()) {
        if (finishing && m_passthrough->waiting() == 0 && endsTrackAtLastPacket(outputMuxer) &&
            packet->pts + packet->duration < m_passthrough->presentationEnd())
            packet->duration = m_passthrough->presentationEnd() - packet->pts;
        const int result = write_frame(formatContext.get(), &videoStream.codecContext->time_base, videoStream.stream,
                                       packet.get());
        if (result != kAVSuccess) {
            logClient.error(kFunction, this, "Error while writing video frame");
            return result;
        }
    }
    return 0;
}

void AVEncoder::close()
{
    static const char* const kFunction = "tarn::AVEncoder::close";
    if (!formatContext)
        return;
    // The first failure is the one reported; every later step still runs, so that as much as possible
    // reaches the file and the file is closed.
    int status = 0;
    auto keep = [&status](int result) {
        if (result < 0 && status == 0)
            status = result;
    };
    if (m_headerWritten) {
        // Encoders with look-ahead or delay still hold pictures and audio: write them before the trailer.
        if (videoStream.codecContext) {
            keep(write_passthrough(true));
            keep(send_and_write(videoStream, nullptr, kFunction, "Error sending the frame to the encoder: %s",
                                "Error encoding video frame: %s", "Error writing video frame: %s"));
        }
        if (audioStream.codecContext)
            keep(send_and_write(audioStream, nullptr, kFunction, "avcodec_send_frame failed: %s",
                                "Error encoding audio frame: %s", "Error writing audio frame: %s"));
        const int trailer = av_write_trailer(formatContext.get());
        if (trailer < 0)
            logClient.error(kFunction, this, "Error writing the trailer: %s", ffmpegErrorCodeToString(trailer).c_str());
        keep(trailer);
    }
    if (formatContext->pb && !(formatContext->oformat->flags & AVFMT_NOFILE)) {
        // Closing flushes what is still buffered: on a full disk this is where the last bytes fail.
        const int closed = avio_closep(&formatContext->pb);
        if (closed < 0)
            logClient.error(kFunction, this, "Error closing the file: %s", ffmpegErrorCodeToString(closed).c_str());
        keep(closed);
    }
    formatContext.reset();
    m_headerWritten = false;
    m_closeStatus = status;
}

}  // namespace tarn
