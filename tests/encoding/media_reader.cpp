/*
 * Reads media back for the tests through FFmpeg. It can open a file, decode its best video or
 * audio stream, list the packet timing of each stream, split a raw elementary stream into units
 * with a parser, and measure mean colour and PSNR. The unique_ptr aliases free each FFmpeg object
 * on every early return. decodeStream is shared by the decoders: it reads all packets, sends those
 * of one stream, drains frames after each send, and flushes at the end. FFmpegLogCapture swaps in
 * a callback that stores warnings and errors in a mutex-guarded list, and restores the default
 * callback and the earlier level when destroyed.
 */
#include "media_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace tarn::test {

namespace {

// Each FFmpeg free function takes the address of a pointer, so the deleter passes the address of
// its own copy.
struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct ContextFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;
using Context = std::unique_ptr<AVCodecContext, ContextFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;
struct ScalerFreer {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
using Scaler = std::unique_ptr<SwsContext, ScalerFreer>;

// A frame counts as full range either through the YUVJ pixel format or through its colour_range
// field.
bool isFullRange(const AVFrame* frame)
{
    return frame->format == AV_PIX_FMT_YUVJ420P || frame->color_range == AVCOL_RANGE_JPEG;
}

// Converts a YUV 4:2:0 frame to `format` (same size) with BT.601 and the frame's own range.
Frame convert(const AVFrame* frame, AVPixelFormat format, bool fullRangeOut)
{
    // Input and output sizes are equal, so point sampling is used. Accurate rounding and bit-exact
    // flags make results repeatable.
    Scaler scaler(sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
                                 frame->height, format, SWS_POINT | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr,
                                 nullptr));
    Frame out(av_frame_alloc());
    if (!scaler || !out)
        return nullptr;
    const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
    // The 1 and 0 arguments give the source and destination ranges. Brightness is 0, and contrast
    // and saturation are 1 << 16, which is 1.0 in 16.16 fixed point.
    sws_setColorspaceDetails(scaler.get(), coefficients, isFullRange(frame) ? 1 : 0, coefficients,
                             fullRangeOut ? 1 : 0, 0, 1 << 16, 1 << 16);
    out->format = format;
    out->width = frame->width;
    out->height = frame->height;
    // The buffer can only be allocated once format, width and height are set.
    if (av_frame_get_buffer(out.get(), 0) < 0)
        return nullptr;
    sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, out->data, out->linesize);
    return out;
}

Input openInput(const std::string& path)
{
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0)
        return nullptr;
    // The context is owned from here on, so a failure in find_stream_info still closes the input.
    Input input(context);
    if (avformat_find_stream_info(context, nullptr) < 0)
        return nullptr;
    return input;
}

Context openDecoder(const AVStream* stream)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return nullptr;
    Context context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0)
        return nullptr;
    // Setting the packet time base lets the decoder's frame timestamps stay in the stream's time
    // base.
    context->pkt_timebase = stream->time_base;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return nullptr;
    return context;
}

// Copies the planes row by row, dropping each row's linesize padding into tightly packed planes.
// Chroma planes use rounded-up halves, so a 5 × 3 frame gives 3 × 2 chroma.
Picture pictureOf(const AVFrame* frame)
{
    Picture picture;
    picture.width = frame->width;
    picture.height = frame->height;
    const int cw = (frame->width + 1) / 2;
    const int ch = (frame->height + 1) / 2;
    auto copy = [](std::vector<uint8_t>& out, const uint8_t* data, int stride, int width, int height) {
        out.resize(static_cast<size_t>(width) * height);
        for (int row = 0; row < height; ++row)
            std::copy(data + static_cast<ptrdiff_t>(row) * stride, data + static_cast<ptrdiff_t>(row) * stride + width,
                      out.begin() + static_cast<ptrdiff_t>(row) * width);
    };
    copy(picture.y, frame->data[0], frame->linesize[0], frame->width, frame->height);
    copy(picture.u, frame->data[1], frame->linesize[1], cw, ch);
    copy(picture.v, frame->data[2], frame->linesize[2], cw, ch);
    return picture;
}

std::mutex logMutex;
std::vector<std::string> logMessages;

// Levels above AV_LOG_WARNING, such as info and debug, are dropped. A message longer than 1023
// characters is cut short.
void collectLog(void* /*context*/, int level, const char* format, va_list arguments)
{
    if (level > AV_LOG_WARNING)
        return;
    char line[1024];
    vsnprintf(line, sizeof line, format, arguments);
    std::lock_guard<std::mutex> lock(logMutex);
    logMessages.emplace_back(line);
}

// Feeds every packet of one stream (then a flush) to a decoder and hands each frame to `take`.
template <typename Take>
void decodeStream(AVFormatContext* input, int streamIndex, AVCodecContext* decoder, Take take)
{
    Packet packet(av_packet_alloc());
    Frame frame(av_frame_alloc());
    auto drain = [&] {
        while (avcodec_receive_frame(decoder, frame.get()) >= 0) {
            take(frame.get());
            av_frame_unref(frame.get());
        }
    };
    // Packets of other streams are released without being sent.
    while (av_read_frame(input, packet.get()) >= 0) {
        if (packet->stream_index == streamIndex) {
            avcodec_send_packet(decoder, packet.get());
            drain();
        }
        av_packet_unref(packet.get());
    }
    // A null packet starts the decoder's drain, so frames it still holds come out in the final
    // drain.
    avcodec_send_packet(decoder, nullptr);
    drain();
}

}  // namespace

// Returns the first stream of the given type, or nullptr if there is none.
const StreamReport* MediaReport::first(AVMediaType type) const
{
    for (const auto& stream : streams) {
        if (stream.type == type)
            return &stream;
    }
    return nullptr;
}

MediaReport readMedia(const std::string& path)
{
    MediaReport report;
    Input input = openInput(path);
    if (!input)
        return report;
    report.opened = true;
    report.formatName = input->iformat->name;
    // The largest double marks a stream where no timed packet has been seen yet.
    std::vector<double> first(input->nb_streams, std::numeric_limits<double>::max());
    std::vector<double> end(input->nb_streams, 0.0);
    for (unsigned index = 0; index < input->nb_streams; ++index) {
        const AVStream* stream = input->streams[index];
        StreamReport entry;
        entry.type = stream->codecpar->codec_type;
        entry.codec = stream->codecpar->codec_id;
        entry.width = stream->codecpar->width;
        entry.height = stream->codecpar->height;
        entry.sampleRate = stream->codecpar->sample_rate;
        entry.channels = stream->codecpar->ch_layout.nb_channels;
        entry.timeBase = stream->time_base;
        entry.frameRate = stream->avg_frame_rate;
        report.streams.push_back(entry);
    }
    Packet packet(av_packet_alloc());
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        const int index = packet->stream_index;
        // Entries were pushed once per stream in order, so stream_index indexes them directly.
        StreamReport& entry = report.streams[index];
        ++entry.packets;
        entry.packetPts.push_back(packet->pts);
        entry.packetDts.push_back(packet->dts);
        if (packet->pts != AV_NOPTS_VALUE) {
            const double tb = av_q2d(entry.timeBase);
            first[index] = std::min(first[index], packet->pts * tb);
            // The end is pts plus duration in seconds: pts 3000 with duration 1000 and a time base
            // of 1/1000 gives 4.0.
            end[index] = std::max(end[index], (packet->pts + packet->duration) * tb);
        }
        av_packet_unref(packet.get());
    }
    for (size_t index = 0; index < report.streams.size(); ++index) {
        // A stream with no timed packet reports a start of 0.
        report.streams[index].firstSeconds = first[index] == std::numeric_limits<double>::max() ? 0 : first[index];
        report.streams[index].endSeconds = end[index];
    }
    return report;
}

std::vector<Picture> decodeVideo(const std::string& path)
{
    std::vector<Picture> pictures;
    Input input = openInput(path);
    if (!input)
        return pictures;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return pictures;
    Context decoder = openDecoder(input->streams[index]);
    if (!decoder)
        return pictures;
    decodeStream(input.get(), index, decoder.get(), [&](const AVFrame* frame) {
        // Only 4:2:0 frames are kept. Frames in any other format are skipped.
        if (frame->format != AV_PIX_FMT_YUV420P && frame->format != AV_PIX_FMT_YUVJ420P)
            return;
        // Full-range frames are converted to limited range first, so every returned picture is in
        // the same range.
        if (isFullRange(frame)) {
            const Frame limited = convert(frame, AV_PIX_FMT_YUV420P, false);
            if (!limited)
                return;
            pictures.push_back(pictureOf(limited.get()));
        } else {
            pictures.push_back(pictureOf(frame));
        }
        // A frame without a timestamp gets NaN seconds.
        pictures.back().seconds = frame->best_effort_timestamp == AV_NOPTS_VALUE
                                      ? std::nan("")
                                      : frame->best_effort_timestamp * av_q2d(input->streams[index]->time_base);
    });
    return pictures;
}

std::array<double, 3> meanColour(const std::string& path)
{
    // -1 in every channel is left when the file, stream or decoder cannot be opened, or when no
    // frame is decoded.
    std::array<double, 3> colour{-1, -1, -1};
    Input input = openInput(path);
    if (!input)
        return colour;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return colour;
    Context decoder = openDecoder(input->streams[index]);
    if (!decoder)
        return colour;
    bool done = false;
    // Only the first decoded frame is measured. Later frames are ignored.
    decodeStream(input.get(), index, decoder.get(), [&](const AVFrame* frame) {
        if (done)
            return;
        done = true;
        // BT.601 in double precision, so that the conversion itself adds no rounding.
        const bool full = isFullRange(frame);
        double sums[3] = {0, 0, 0};
        for (int row = 0; row < frame->height; ++row) {
            for (int column = 0; column < frame->width; ++column) {
                const double y = frame->data[0][row * frame->linesize[0] + column];
                // Reading chroma at row / 2 and column / 2 assumes 4:2:0 planes.
                const double u = frame->data[1][(row / 2) * frame->linesize[1] + column / 2] - 128.0;
                const double v = frame->data[2][(row / 2) * frame->linesize[2] + column / 2] - 128.0;
                // Limited range stretches luma from 16–235 (219 steps) to 0–255, so y = 235 gives
                // 255. Chroma is scaled by 255/224.
                const double luma = full ? y : 255.0 / 219.0 * (y - 16);
                const double scale = full ? 1.0 : 255.0 / 224.0;
                const double rgb[3] = {luma + 1.402 * scale * v, luma - 0.344136 * scale * u - 0.714136 * scale * v,
                                       luma + 1.772 * scale * u};
                for (int channel = 0; channel < 3; ++channel)
                    sums[channel] += std::clamp(rgb[channel], 0.0, 255.0);
            }
        }
        for (int channel = 0; channel < 3; ++channel)
            colour[static_cast<size_t>(channel)] = sums[channel] / (static_cast<double>(frame->width) * frame->height);
    });
    return colour;
}

std::vector<std::vector<uint8_t>> splitPictures(const std::string& path, AVCodecID codec)
{
    std::vector<std::vector<uint8_t>> units;
    std::vector<uint8_t> bytes;
    // A file that cannot be opened leaves no bytes, so the parser goes straight to flushing.
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        uint8_t chunk[4096];
        size_t read = 0;
        while ((read = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + read);
        std::fclose(file);
    }
    // Zeros are appended because the parser may read AV_INPUT_BUFFER_PADDING_SIZE bytes past the
    // data. size leaves this padding out.
    bytes.resize(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    const int size = static_cast<int>(bytes.size() - AV_INPUT_BUFFER_PADDING_SIZE);
    AVCodecParserContext* parser = av_parser_init(codec);
    Context context(avcodec_alloc_context3(nullptr));
    if (!parser || !context)
        return units;
    int position = 0;
    for (;;) {
        uint8_t* unit = nullptr;
        int unitSize = 0;
        // Once all input has been consumed, the parser is called with no data to flush its last
        // unit. The loop ends when a flush yields nothing.
        const bool flushing = position >= size;
        const int used = av_parser_parse2(parser, context.get(), &unit, &unitSize,
                                          flushing ? nullptr : bytes.data() + position, flushing ? 0 : size - position,
                                          AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        position += used;
        if (unitSize > 0)
            units.emplace_back(unit, unit + unitSize);
        if (flushing && unitSize == 0)
            break;
    }
    av_parser_close(parser);
    return units;
}

std::vector<Picture> decodePictures(const std::vector<std::vector<uint8_t>>& units, AVCodecID codec)
{
    std::vector<Picture> pictures;
    const AVCodec* decoder = avcodec_find_decoder(codec);
    // A context is allocated only when a decoder exists for the codec.
    Context context(decoder ? avcodec_alloc_context3(decoder) : nullptr);
    if (!context || avcodec_open2(context.get(), decoder, nullptr) < 0)
        return pictures;
    Packet packet(av_packet_alloc());
    Frame frame(av_frame_alloc());
    auto drain = [&] {
        while (avcodec_receive_frame(context.get(), frame.get()) >= 0) {
            pictures.push_back(pictureOf(frame.get()));
            av_frame_unref(frame.get());
        }
    };
    for (const auto& unit : units) {
        // Each unit is copied into a fresh packet, which is released after it has been sent.
        av_new_packet(packet.get(), static_cast<int>(unit.size()));
        std::memcpy(packet->data, unit.data(), unit.size());
        avcodec_send_packet(context.get(), packet.get());
        av_packet_unref(packet.get());
        drain();
    }
    avcodec_send_packet(context.get(), nullptr);
    drain();
    return pictures;
}

// Saves the current level, clears earlier messages, and then collects warnings and errors.
FFmpegLogCapture::FFmpegLogCapture() : m_oldLevel(av_log_get_level())
{
    {
        std::lock_guard<std::mutex> lock(logMutex);
        logMessages.clear();
    }
    av_log_set_level(AV_LOG_WARNING);
    av_log_set_callback(collectLog);
}

FFmpegLogCapture::~FFmpegLogCapture()
{
    // Puts back the default callback and the level saved at construction.
    av_log_set_callback(av_log_default_callback);
    av_log_set_level(m_oldLevel);
}

std::vector<std::string> FFmpegLogCapture::messages() const
{
    // Returns a copy taken under the lock.
    std::lock_guard<std::mutex> lock(logMutex);
    return logMessages;
}

// channels and rate stay 0 when the file, stream or decoder cannot be opened. Samples come out
// interleaved, sample by sample across channels, whether the frame is planar or packed. Integer
// formats are scaled to [-1, 1): -32768 gives -1.0. Any other sample format adds zeros.
std::vector<float> decodeAudio(const std::string& path, int& channels, int& rate)
{
    std::vector<float> samples;
    channels = 0;
    rate = 0;
    Input input = openInput(path);
    if (!input)
        return samples;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        return samples;
    Context decoder = openDecoder(input->streams[index]);
    if (!decoder)
        return samples;
    channels = decoder->ch_layout.nb_channels;
    rate = decoder->sample_rate;
    decodeStream(input.get(), index, decoder.get(), [&](const AVFrame* frame) {
        const int count = frame->ch_layout.nb_channels;
        const auto format = static_cast<AVSampleFormat>(frame->format);
        const bool planar = av_sample_fmt_is_planar(format);
        for (int sample = 0; sample < frame->nb_samples; ++sample) {
            for (int channel = 0; channel < count; ++channel) {
                const int plane = planar ? channel : 0;
                const int at = planar ? sample : sample * count + channel;
                float value = 0;
                switch (av_get_packed_sample_fmt(format)) {
                case AV_SAMPLE_FMT_S16: value = reinterpret_cast<const int16_t*>(frame->extended_data[plane])[at] / 32768.0f; break;
                case AV_SAMPLE_FMT_S32: value = reinterpret_cast<const int32_t*>(frame->extended_data[plane])[at] / 2147483648.0f; break;
                case AV_SAMPLE_FMT_FLT: value = reinterpret_cast<const float*>(frame->extended_data[plane])[at]; break;
                case AV_SAMPLE_FMT_DBL: value = static_cast<float>(reinterpret_cast<const double*>(frame->extended_data[plane])[at]); break;
                default: break;
                }
                samples.push_back(value);
            }
        }
    });
    return samples;
}

// Mismatched or empty planes give 0, and identical planes give 99. A mean squared error of 1 gives
// 10 · log10(65025) ≈ 48.13 dB.
double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size() || a.empty())
        return 0;
    double sum = 0;
    for (size_t index = 0; index < a.size(); ++index) {
        const double difference = static_cast<double>(a[index]) - b[index];
        sum += difference * difference;
    }
    if (sum == 0)
        return 99;
    return 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / sum);
}

}  // namespace tarn::test
