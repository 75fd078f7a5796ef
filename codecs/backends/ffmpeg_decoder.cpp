/*
 * Decodes through libavcodec and copies each picture into a new planar YUV 4:2:0 DecodedFrame.
 * init() opens a hardware context first, when asked for and named, then the software one. The
 * first context that opened decodes, and a second one becomes the fall-back taken after too many
 * failed calls. decode() pads the unit, numbers it through UnitTags and sends that number as the
 * packet's time stamp, so receiveFrames() can give each picture its unit's tag. For software
 * H.264, H264OutputDelay may drain the decoder before a unit. All state lives in
 * FFmpegDecoderState, and decode() and flush() return nothing before init().
 */
#include "codecs/backends/ffmpeg_decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "codecs/backends/ffmpeg_ptr.h"
#include "codecs/backends/decoded_frame_planes.h"
#include "codecs/backends/h264_output_delay.h"
#include "codecs/backends/picture_conversion.h"
#include "codecs/backends/unit_tags.h"
#include "codecs/planes/av_frame_planes.h"

namespace tarncodecs::_private {
namespace {

// One row per kind FFmpeg decodes: the software codec id, and the CUDA decoder name or null when
// there is no hardware candidate.
struct CodecTableEntry {
    CodecKind kind;
    AVCodecID softwareId;
    const char* hardwareName;
};

constexpr CodecTableEntry kCodecTable[] = {
    {H264, AV_CODEC_ID_H264, "h264_cuvid"},
    {H265, AV_CODEC_ID_HEVC, "hevc_cuvid"},
    {JPEG2000, AV_CODEC_ID_JPEG2000, nullptr},
    {MPEG2, AV_CODEC_ID_MPEG2VIDEO, "mpeg2_cuvid"},
    {MPEG4, AV_CODEC_ID_MPEG4, "mpeg4_cuvid"},
    {MJPEG, AV_CODEC_ID_MJPEG, "mjpeg_cuvid"},
    {MXPEG, AV_CODEC_ID_MXPEG, nullptr},
};

// Returns null for kinds missing from the table, such as NONE and the wavelet kinds, which makes
// init() fail.
const CodecTableEntry* findEntry(CodecKind kind)
{
    for (const auto& entry : kCodecTable) {
        if (entry.kind == kind)
            return &entry;
    }
    return nullptr;
}

// Prefers planar 4:2:0 so that the conversion below is a plain copy.
AVPixelFormat choosePixelFormat(AVCodecContext* context, const AVPixelFormat* offered)
{
    // The offered list ends at AV_PIX_FMT_NONE. The first planar 4:2:0 entry, full-range or not,
    // wins; otherwise libavcodec's default choice is used.
    for (const AVPixelFormat* format = offered; *format != AV_PIX_FMT_NONE; ++format) {
        if (*format == AV_PIX_FMT_YUV420P || *format == AV_PIX_FMT_YUVJ420P)
            return *format;
    }
    return avcodec_default_get_format(context, offered);
}


}  // namespace

// current is the context in use. first and fallback are the contexts opened by init(), and
// fallback is set only when two opened. packet and frame are allocated once and reused by every
// call.
struct FFmpegDecoderState {
    ffmpeg::SharedCodecContext current;
    ffmpeg::SharedCodecContext first;
    ffmpeg::SharedCodecContext fallback;
    tarn::planes::SwsCache scaler;
    ffmpeg::PacketPtr packet;
    ffmpeg::FramePtr frame;
    bool initialized = false;
    bool useHardware = false;
    uint64_t errorCount = 0;
    UnitTags tags;  ///< units taken whose picture has not come out yet
    bool heldBackLastPicture = false;
    H264OutputDelay h264Delay;
};

namespace {

// The H.264 delay handling applies only to software H.264. A context whose codec is flagged as
// hardware is excluded.
bool isSoftwareH264(const AVCodecContext* context)
{
    return context->codec_id == AV_CODEC_ID_H264 && context->codec &&
           !(context->codec->capabilities & AV_CODEC_CAP_HARDWARE);
}

}  // namespace

FFmpegDecoder::FFmpegDecoder(CodecKind kind, bool useHardware)
    : AbstractDecoder(kind), m_state(std::make_unique<FFmpegDecoderState>())
{
    m_state->useHardware = useHardware;
}

FFmpegDecoder::FFmpegDecoder(CodecKind kind, bool useHardware, std::string hardwareDecoderName)
    : FFmpegDecoder(kind, useHardware)
{
    m_overrideHardwareName = true;
    m_hardwareDecoderName = std::move(hardwareDecoderName);
}

FFmpegDecoder::~FFmpegDecoder() = default;

std::vector<DecodedPixelFormat> FFmpegDecoder::supportedOutputFormats() const
{
    return {PixelYUV420P};
}

bool FFmpegDecoder::isInitialized() const
{
    return m_state->initialized;
}

uint64_t FFmpegDecoder::errorCount() const
{
    return m_state->errorCount;
}

bool FFmpegDecoder::hasFallback() const
{
    return m_state->fallback != nullptr;
}

bool FFmpegDecoder::usingFallback() const
{
    return m_state->fallback && m_state->current == m_state->fallback;
}

bool FFmpegDecoder::init()
{
    FFmpegDecoderState& state = *m_state;
    const CodecTableEntry* entry = findEntry(kind());
    if (!entry) {
        state.initialized = false;
        return false;
    }

    std::vector<const AVCodec*> candidates;
    const char* hardwareName = m_overrideHardwareName
                                   ? (m_hardwareDecoderName.empty() ? nullptr : m_hardwareDecoderName.c_str())
                                   : entry->hardwareName;
    // The hardware decoder goes first, so it becomes current. A name libavcodec does not know
    // gives a null candidate, which is skipped when opening.
    if (hardwareName && state.useHardware)
        candidates.push_back(avcodec_find_decoder_by_name(hardwareName));
    candidates.push_back(avcodec_find_decoder(entry->softwareId));

    std::vector<ffmpeg::SharedCodecContext> opened;
    for (const AVCodec* candidate : candidates) {
        ffmpeg::CodecContextPtr context(avcodec_alloc_context3(candidate));
        if (!context)
            continue;
        context->get_format = choosePixelFormat;
        if (candidate && avcodec_open2(context.get(), candidate, nullptr) == 0)
            opened.push_back(ffmpeg::makeSharedCodecContext(context.release()));
    }

    // Contexts from an earlier init() are dropped before the new ones are stored. If the hardware
    // decoder fails to open, the software one becomes first and there is no fall-back.
    state.first.reset();
    state.fallback.reset();
    if (!opened.empty())
        state.first = opened[0];
    if (opened.size() >= 2)
        state.fallback = opened[1];
    state.errorCount = 0;
    state.current = state.first;
    state.tags.clear();
    state.heldBackLastPicture = false;
    state.h264Delay.reset();
    if (!state.packet)
        state.packet.reset(av_packet_alloc());
    if (!state.frame)
        state.frame.reset(av_frame_alloc());
    // Only the packet and frame allocations decide the result. If no context opened, current stays
    // null and decode() and flush() return nothing.
    state.initialized = state.packet && state.frame;
    return state.initialized;
}

void FFmpegDecoder::countFailure()
{
    FFmpegDecoderState& state = *m_state;
    state.errorCount += 1;
    // The switch happens on the 21st failed call since init() (errorCount 21 > 20), and only when
    // a fall-back opened. Earlier failures are only counted.
    if (state.errorCount > kMaxHardwareErrors && state.fallback) {
        std::fprintf(stderr, "tarncodecs::_private::FFmpegDecoder::decode"
                             " Too many errors caused by hardware decoder. Switching codec.\n");
        state.current = state.fallback;
    }
}

void FFmpegDecoder::receiveFrames(DecodedFrames& result, int& lastResult)
{
    FFmpegDecoderState& state = *m_state;
    AVFrame* frame = state.frame.get();
    for (;;) {
        // Loops until libavcodec has no picture ready or reports an error; that code is left in
        // lastResult.
        lastResult = avcodec_receive_frame(state.current.get(), frame);
        if (lastResult != 0)
            return;

        const int width = frame->width;
        const int height = frame->height;
        const auto sourceFormat = static_cast<AVPixelFormat>(frame->format);
        // Frames the scaler cannot read (hardware surfaces, exotic formats) are dropped.
        tarn::planes::SwsSource source;
        // Each of these drops the picture without counting a failure, and the picture's tag stays
        // in the table.
        if (width <= 0 || height <= 0 || !canConvert(sourceFormat, AV_PIX_FMT_YUV420P) ||
            !tarn::planes::sourceOfFrame(*frame, sourceFormat, source)) {
            av_frame_unref(frame);
            continue;
        }
        auto decoded = std::make_unique<DecodedFrame>(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                                      PixelYUV420P);
        // The samples stay as decoded (full-range pictures are not squeezed into studio range); the frame
        // says which range they are in.
        decoded->setColorRange(tarn::planes::keptRange(source));
        // The decoder's planes, bounded by the buffers that hold them, into the new frame's planes.
        tarn::planes::SwsTarget target;
        const bool converted =
            decodedTarget(*decoded, target) && convertPicture(state.scaler, source, target, SWS_BILINEAR);
        if (!converted) {
            av_frame_unref(frame);
            continue;
        }
        // The time stamp is the number tags.add() gave the unit in decode(). take() turns it back
        // into the unit's tag.
        const int64_t sequence = frame->pts;
        av_frame_unref(frame);
        // The delay tracker is told of each picture that leaves a software H.264 context.
        if (isSoftwareH264(state.current.get()))
            state.h264Delay.pictureOut(sequence);
        decoded->setTag(sequence == AV_NOPTS_VALUE ? 0 : state.tags.take(sequence));
        result.push_back(std::move(decoded));
    }
}

DecodedFrames FFmpegDecoder::decode(std::unique_ptr<EncodedFrame> unit)
{
    DecodedFrames result;
    FFmpegDecoderState& state = *m_state;
    if (!state.initialized || !state.current)
        return result;

    // An empty packet would tell FFmpeg that input has ended, after which it accepts nothing more:
    // an empty payload is a failed call instead.
    const uint32_t size = unit && unit->data ? unit->data->size() : 0;
    // Also refuses sizes whose padded length would not fit the int packet size. The unit's buffer
    // grows so the padding lies inside it. A refused unit counts as a failure.
    if (size == 0 || size > static_cast<uint32_t>(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE ||
        !unit->data->resize(size + AV_INPUT_BUFFER_PADDING_SIZE)) {
        countFailure();
        return result;
    }
    // libavcodec may read up to AV_INPUT_BUFFER_PADDING_SIZE bytes past the data, so these bytes
    // are set to zero.
    std::memset(unit->data->data() + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);

    AVCodecContext* context = state.current.get();
    int lastResult = 0;
    // The null packet ends input, and the pictures still held come out. Flushing then lets the
    // context accept input again. The tag table is emptied because no earlier unit can still
    // produce a picture.
    if (isSoftwareH264(context) && state.h264Delay.beforeUnit(context, unit->data->data(), size)) {
        // Everything before an IDR picture is output before it: hand it all out now.
        if (avcodec_send_packet(context, nullptr) == 0)
            receiveFrames(result, lastResult);
        avcodec_flush_buffers(context);
        state.tags.clear();
        state.h264Delay.afterDrain(context);
    }

    AVPacket* packet = state.packet.get();
    // The packet has no buffer reference of its own; its data points into the unit's buffer.
    av_packet_unref(packet);
    packet->data = unit->data->data();
    packet->size = static_cast<int>(size);
    // The time stamp only carries the unit's number to the frame decoded from it.
    const int64_t sequence = state.tags.add(unit->tag);
    packet->pts = sequence;

    state.heldBackLastPicture = false;
    const int sent = avcodec_send_packet(context, packet);
    // Cleared right after sending, so the reused packet keeps no pointer into the unit's buffer,
    // which is freed with the unit when decode() returns.
    packet->data = nullptr;
    packet->size = 0;
    packet->pts = AV_NOPTS_VALUE;
    if (sent != 0) {
        // A rejected packet yields no picture, so its number is removed. The call counts as failed
        // only when the drain above gave nothing.
        state.tags.dropLast();
        if (result.empty())
            countFailure();
        return result;
    }
    receiveFrames(result, lastResult);
    // True when the context declares a reordering delay and this unit's number is still waiting
    // for its picture.
    state.heldBackLastPicture = context->has_b_frames > 0 && state.tags.waiting(sequence);
    // Any call that returns no picture counts toward the fall-back limit, including one whose
    // picture is only held back.
    if (result.empty())
        countFailure();
    return result;
}

DecodedFrames FFmpegDecoder::flush()
{
    DecodedFrames result;
    FFmpegDecoderState& state = *m_state;
    if (!state.initialized || !state.current)
        return result;
    // Pictures come out only when the end-of-input packet was accepted. The context is reset and
    // the tags cleared either way, so decoding can start over.
    if (avcodec_send_packet(state.current.get(), nullptr) == 0) {
        int lastResult = 0;
        receiveFrames(result, lastResult);
    }
    avcodec_flush_buffers(state.current.get());
    state.tags.clear();
    state.heldBackLastPicture = false;
    return result;
}

bool FFmpegDecoder::tagsPictures() const
{
    return true;
}

bool FFmpegDecoder::heldBackLastPicture() const
{
    return m_state->heldBackLastPicture;
}

}  // namespace tarncodecs::_private
