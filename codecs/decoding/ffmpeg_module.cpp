#include <tarn/ffmpeg_module.h>

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <limits>

#include <tarn/video_frame.h>
#include <tarn/video_frame_qt.h>

#include "codecs/backends/ffmpeg_ptr.h"
#include "codecs/frames/plane_access.h"
#include "codecs/planes/av_frame_planes.h"
#include "codecs/planes/plane_geometry.h"
#include "codecs/planes/swscale_rows.h"
#include "codecs/host/log_client.h"

namespace tarn {
namespace {

namespace ff = tarncodecs::ffmpeg;

// Zero bytes kept after the payload in the caller's array (FFmpeg's input padding).
constexpr int kPacketPadding = 64;
static_assert(kPacketPadding >= AV_INPUT_BUFFER_PADDING_SIZE);

void discardFFmpegLog(void*, int, const char*, va_list) {}

AVCodecID codecOfSelector(int32_t selector)
{
    switch (selector) {
    case DecodeContext::H264: return AV_CODEC_ID_H264;
    case DecodeContext::HEVC: return AV_CODEC_ID_HEVC;
    case DecodeContext::JPEG2000: return AV_CODEC_ID_JPEG2000;
    case DecodeContext::MJPEG: return AV_CODEC_ID_MJPEG;
    case DecodeContext::MPEG2: return AV_CODEC_ID_MPEG2VIDEO;
    case DecodeContext::MPEG4: return AV_CODEC_ID_MPEG4;
    case DecodeContext::MXPEG: return AV_CODEC_ID_MXPEG;
    default: return AV_CODEC_ID_NONE;
    }
}

// Output frames get rows with room to spare: libswscale writes past the width of each row when it
// converts (e.g. full-range Motion JPEG pictures), and that lands in the rows' own padding.
BufferProperties paddedProperties(int width)
{
    BufferProperties properties(64);
    properties.bytesPerLineY = static_cast<int>(planes::swsPaddedStride(AV_PIX_FMT_YUV420P, 0, width));
    const int chromaWidth = VideoFrameQt::planeUVWidth(VideoFrame::Format_YUV420P, width);
    properties.bytesPerLineU = static_cast<int>(planes::swsPaddedStride(AV_PIX_FMT_YUV420P, 1, chromaWidth));
    properties.bytesPerLineV = properties.bytesPerLineU;
    properties.bytesPerLineA = properties.bytesPerLineY;
    return properties;
}

}  // namespace

struct FFmpegModule::Private {
    ff::CodecContextPtr context;
    planes::SwsCache scaler;  // cached between pictures of the same geometry, format and range
    bool opened = false;
    LogClient log{tlog::kModuleDecoding};

    /// A new Format_YUV420P frame holding the picture, or a null frame when it cannot be made.
    VideoFrame convert(const AVFrame& picture);
};

FFmpegModule::FFmpegModule(const DecodeContext& context) : d(std::make_unique<Private>())
{
    av_log_set_callback(discardFFmpegLog);
    av_log_set_level(65535);

    const AVCodecID id = codecOfSelector(context.codec);
    if (id == AV_CODEC_ID_NONE)
        return;
    const AVCodec* codec = avcodec_find_decoder(id);
    if (!codec) {
        std::fprintf(stderr, "could not find codec with id:%d\n", static_cast<int>(id));
        return;
    }
    d->context.reset(avcodec_alloc_context3(codec));
    if (!d->context || avcodec_open2(d->context.get(), codec, nullptr) < 0) {
        std::fprintf(stderr, "could not open codec\n");
        return;
    }
    d->opened = true;
}

FFmpegModule::~FFmpegModule()
{
    // No callback at all: FFmpeg stays silent after the last module is gone.
    av_log_set_callback(nullptr);
}

bool FFmpegModule::isOpened() const
{
    return d->opened;
}

bool FFmpegModule::decode(QByteArray& data, std::vector<VideoFrame>& frames)
{
    if (!d->opened)
        return false;

    const int size = data.size();
    if (size > std::numeric_limits<int>::max() - kPacketPadding)
        return !frames.empty();  // no room for the padding in a QByteArray
    data.resize(size + kPacketPadding);
    std::memset(data.data() + size, 0, kPacketPadding);

    // av_init_packet is deprecated in FFmpeg 5: a packet from av_packet_alloc that borrows the array's
    // bytes (not reference-counted, so FFmpeg copies what it keeps).
    ff::PacketPtr packet(av_packet_alloc());
    ff::FramePtr picture(av_frame_alloc());
    if (!packet || !picture)
        return !frames.empty();
    packet->data = reinterpret_cast<uint8_t*>(data.data());
    packet->size = size;
    avcodec_send_packet(d->context.get(), packet.get());

    while (avcodec_receive_frame(d->context.get(), picture.get()) == 0) {
        VideoFrame frame = d->convert(*picture);
        av_frame_unref(picture.get());
        if (!frame.isNull())
            frames.push_back(frame);
    }
    return !frames.empty();
}

VideoFrame FFmpegModule::Private::convert(const AVFrame& picture)
{
    // The decoder's planes, bounded by the buffers that hold them; formats and sizes libswscale cannot take
    // are refused before a context is asked for.
    planes::SwsSource source;
    if (!planes::sourceOfFrame(picture, static_cast<AVPixelFormat>(picture.format), source))
        return VideoFrame();
    const int width = source.width;
    const int height = source.height;
    // Refused before any memory is taken for the frame.
    if (!planes::swsReadable(source.format) || !planes::sizeAccepted(width, height))
        return VideoFrame();

    // As Decoder does: the samples keep their levels (a full-range picture is not squeezed into studio
    // range, which would cost precision) and the frame says which range they are in.
    VideoFrame frame(width, height, VideoFrame::Format_YUV420P, paddedProperties(width));
    frame.setColorRange(planes::keptRange(source));
    if (!frame.map(VideoFrame::ReadWrite))
        return VideoFrame();  // the planes could not be allocated
    planes::SwsTarget target;
    bool converted = frameops::framePicture(*frame.impl(), AV_PIX_FMT_YUV420P, 0, 0, width, height, true, target);
    if (converted) {
        SwsContext* context = planes::swsCachedContext(scaler, source, target, SWS_BILINEAR);
        converted = context && planes::swsConvert(context, source, target);
    }
    frame.unmap();
    return converted ? frame : VideoFrame();
}

}  // namespace tarn
