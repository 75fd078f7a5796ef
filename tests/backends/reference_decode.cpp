/*
 * Builds reference hashes for decoder tests. referenceDecode sends each packet, copied into a
 * zero-padded buffer, to a libavcodec decoder and drains the available frames after each packet
 * and again after a null packet. Each frame goes through convertAndHash, which scales it to
 * YUV420P with bilinear filtering and hashes each plane's visible bytes with hashRows. hashesOf
 * and framemd5Of hash a DecodedFrame's planes the same way so the two results can be compared.
 * framemd5Of joins all three planes into a single digest.
 */
#include "backends/reference_decode.h"

#include <vector>

#include "codecs/backends/ffmpeg_ptr.h"
#include "common/test_support.h"

namespace tarn::test {
namespace {

using namespace tarncodecs;

// Copies rowBytes bytes from each of the rows, stepping by stride, into one contiguous buffer so
// padding never enters the digest. The ptrdiff_t cast keeps row * stride from being computed in
// int.
std::string hashRows(const uint8_t* data, int stride, int rowBytes, int rows)
{
    std::vector<uint8_t> visible;
    visible.reserve(static_cast<size_t>(rowBytes) * static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row)
        visible.insert(visible.end(), data + static_cast<ptrdiff_t>(row) * stride,
                       data + static_cast<ptrdiff_t>(row) * stride + rowBytes);
    return md5Hex(visible.data(), visible.size());
}

// Maps YUVJ420P and YUVJ422P to their non-J formats so the scaler treats them as limited range.
// Any other format passes through unchanged.
AVPixelFormat limitedRangeTwin(int format)
{
    if (format == AV_PIX_FMT_YUVJ420P)
        return AV_PIX_FMT_YUV420P;
    if (format == AV_PIX_FMT_YUVJ422P)
        return AV_PIX_FMT_YUV422P;
    return static_cast<AVPixelFormat>(format);
}

PlaneHashes convertAndHash(const AVFrame* frame)
{
    PlaneHashes hashes;
    hashes.width = static_cast<uint32_t>(frame->width);
    hashes.height = static_cast<uint32_t>(frame->height);
    const int w = frame->width;
    const int h = frame->height;
    // Chroma sizes round up, so a 63x35 frame gives 32x18 chroma planes.
    const int cw = (w + 1) / 2;
    const int ch = (h + 1) / 2;
    // Strides with far more slack than the scaler could write past a row.
    const int strides[4] = {w + 128, cw + 128, cw + 128, 0};
    std::vector<uint8_t> y(static_cast<size_t>(strides[0]) * (h + 1)), u(static_cast<size_t>(strides[1]) * (ch + 1)),
        v(static_cast<size_t>(strides[2]) * (ch + 1));
    uint8_t* planes[4] = {y.data(), u.data(), v.data(), nullptr};
    ffmpeg::SwsContextPtr scaler(sws_getContext(w, h, limitedRangeTwin(frame->format), w, h, AV_PIX_FMT_YUV420P,
                                                SWS_BILINEAR, nullptr, nullptr, nullptr));
    // If no scaler can be made, the hashes keep the width and height but their md5 strings stay
    // empty.
    if (!scaler)
        return hashes;
    sws_scale(scaler.get(), frame->data, frame->linesize, 0, h, planes, strides);
    hashes.md5 = {hashRows(y.data(), strides[0], w, h), hashRows(u.data(), strides[1], cw, ch),
                  hashRows(v.data(), strides[2], cw, ch)};
    return hashes;
}

}  // namespace

std::vector<PlaneHashes> referenceDecode(const tarnsamples::MediaPackets& media)
{
    std::vector<PlaneHashes> result;
    const AVCodec* codec = avcodec_find_decoder(static_cast<AVCodecID>(media.codecId));
    ffmpeg::CodecContextPtr context(avcodec_alloc_context3(codec));
    // A missing decoder or a failed open yields an empty result.
    if (!codec || !context || avcodec_open2(context.get(), codec, nullptr) != 0)
        return result;
    ffmpeg::PacketPtr packet(av_packet_alloc());
    ffmpeg::FramePtr frame(av_frame_alloc());
    // Drains every frame the decoder has ready and unreferences each one before the frame object
    // is reused.
    auto receive = [&] {
        while (avcodec_receive_frame(context.get(), frame.get()) == 0) {
            result.push_back(convertAndHash(frame.get()));
            av_frame_unref(frame.get());
        }
    };
    for (const auto& bytes : media.packets) {
        // libavcodec expects AV_INPUT_BUFFER_PADDING_SIZE readable bytes after the input, so the
        // copy is zero-padded while packet->size still counts only the real bytes.
        std::vector<uint8_t> padded(bytes);
        padded.resize(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        packet->data = padded.data();
        packet->size = static_cast<int>(bytes.size());
        // The return value is ignored, so a rejected packet simply produces no frames.
        avcodec_send_packet(context.get(), packet.get());
        receive();
    }
    // A null packet switches the decoder to draining so it releases pictures it still holds, such
    // as reordered ones, which the final receive collects.
    avcodec_send_packet(context.get(), nullptr);
    receive();
    return result;
}

PlaneHashes hashesOf(const DecodedFrame& frame)
{
    PlaneHashes hashes;
    hashes.width = frame.width();
    hashes.height = frame.height();
    const int w = static_cast<int>(frame.width());
    const int h = static_cast<int>(frame.height());
    const int cw = (w + 1) / 2;
    const int ch = (h + 1) / 2;
    // The plane sizes assume 4:2:0 layout, with planes 1 and 2 at rounded-up half size.
    hashes.md5 = {hashRows(frame.plane(0).data->data(), static_cast<int>(frame.plane(0).stride), w, h),
                  hashRows(frame.plane(1).data->data(), static_cast<int>(frame.plane(1).stride), cw, ch),
                  hashRows(frame.plane(2).data->data(), static_cast<int>(frame.plane(2).stride), cw, ch)};
    return hashes;
}

std::string framemd5Of(const DecodedFrame& frame)
{
    const int w = static_cast<int>(frame.width());
    const int h = static_cast<int>(frame.height());
    // Width and row count per plane; for example, 5x3 gives Y 5x3 and each chroma plane 3x2.
    const int sizes[3][2] = {{w, h}, {(w + 1) / 2, (h + 1) / 2}, {(w + 1) / 2, (h + 1) / 2}};
    std::vector<uint8_t> visible;
    for (int p = 0; p < 3; ++p) {
        const Plane& plane = frame.plane(p);
        for (int row = 0; row < sizes[p][1]; ++row) {
            const uint8_t* start = plane.data->data() + static_cast<ptrdiff_t>(row) * plane.stride;
            visible.insert(visible.end(), start, start + sizes[p][0]);
        }
    }
    return md5Hex(visible.data(), visible.size());
}

}  // namespace tarn::test
