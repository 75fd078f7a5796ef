// Encoder::encode against a plain libavcodec encode-and-mux loop with the same codec and settings, at 1080p.
// Both copy the host's picture into the encoder's frame, encode, and write every packet to a Matroska file.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include <tarn/av_encoder.h>
#include <tarn/encoder.h>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// Both loops cycle through these pictures: picture index 8 is picture 0 again, so the encoder sees
// a repeat only after eight steps.
constexpr int kDistinctPictures = 8;

// Tightly packed 4:2:0 planes: Y is kWidth wide, while U and V are half as wide and half as high,
// so their strides are 1920 and 960.
struct HostPicture {
    std::vector<uint8_t> y, u, v;
};

// A few different pictures with detail and motion, so the encoder does real work.
const std::vector<HostPicture>& hostPictures()
{
    // Built once on first use, which comes before either timed loop starts, and shared by all four
    // benchmarks.
    static const std::vector<HostPicture> pictures = [] {
        std::vector<HostPicture> all(kDistinctPictures);
        for (int index = 0; index < kDistinctPictures; ++index) {
            HostPicture& picture = all[index];
            picture.y.resize(static_cast<size_t>(kWidth) * kHeight);
            picture.u.resize(static_cast<size_t>(kWidth / 2) * (kHeight / 2));
            picture.v.resize(picture.u.size());
            for (int row = 0; row < kHeight; ++row) {
                for (int column = 0; column < kWidth; ++column) {
                    // The sine product moves 6 columns and 3 rows per picture. With the 0 to 15
                    // texture term, the value stays within 78 to 193, inside a byte.
                    picture.y[static_cast<size_t>(row) * kWidth + column] = static_cast<uint8_t>(
                        128 + 50 * std::sin((column + 6 * index) * 0.05) * std::cos((row - 3 * index) * 0.03) +
                        ((column * 7 + row * 13) & 15));
                }
            }
            for (size_t at = 0; at < picture.u.size(); ++at) {
                // U varies along the column (at % 960) and V along the row (at / 960) of the
                // half-size planes.
                picture.u[at] = static_cast<uint8_t>(128 + 30 * std::sin((at % (kWidth / 2) + index) * 0.02));
                picture.v[at] = static_cast<uint8_t>(128 + 30 * std::cos((at / (kWidth / 2) + index) * 0.02));
            }
        }
        return all;
    }();
    return pictures;
}

// Each side writes its own file, so interleaved runs never share one.
std::string outputPath(const char* name)
{
    return std::string("/tmp/tarn_encoder_bench_") + name + ".mkv";
}

// Only the codec, size and bitrate are set. The frame rate, GOP and bitrate tolerance stay at
// EncodeParameters' defaults, which plainLoop reads from the same struct.
tarn::EncodeParameters benchParams(AVCodecID codec)
{
    tarn::EncodeParameters params;
    params.videoCodecId = codec;
    params.targetWidth = kWidth;
    params.targetHeight = kHeight;
    params.videoBitrate = 8000000;
    return params;
}

void encoderEncode(benchmark::State& state, AVCodecID codec, const char* preset)
{
    const auto& pictures = hostPictures();
    const std::string path = outputPath(preset ? "encoder_x264" : "encoder_mpeg4");
    tarn::Encoder encoder(1);
    // The preset is set on the back end before open, matching plainLoop, which hands it to
    // avcodec_open2.
    auto* backend = static_cast<tarn::AVEncoder*>(encoder.getBackend());
    if (preset)
        backend->setVideoEncoderOption("preset", preset);
    tarn::EncoderError error;
    if (!encoder.open(1, path, benchParams(codec), error)) {
        state.SkipWithError("open failed");
        return;
    }
    int64_t index = 0;
    for (auto _ : state) {
        const HostPicture& picture = pictures[index++ % kDistinctPictures];
        const int result = encoder.encode(const_cast<uint8_t*>(picture.y.data()), const_cast<uint8_t*>(picture.u.data()),
                                          const_cast<uint8_t*>(picture.v.data()), kWidth, kWidth / 2, kWidth / 2);
        if (result < 0) {
            state.SkipWithError("encode failed");
            break;
        }
    }
    // The loop has ended and with it the timing: finishing the file is not measured.
    encoder.close();
    std::remove(path.c_str());
    // One item per picture encoded.
    state.SetItemsProcessed(state.iterations());
}

struct OutputCloser {
    void operator()(AVFormatContext* context) const
    {
        // The I/O context exists only once avio_open has succeeded, so early returns before that
        // point free just the format context.
        if (context->pb)
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};

// The loop a host would write against libavcodec and libavformat directly, with the settings AVEncoder uses.
void plainLoop(benchmark::State& state, AVCodecID codecId, const char* preset)
{
    const auto& pictures = hostPictures();
    const std::string path = outputPath(preset ? "plain_x264" : "plain_mpeg4");
    AVFormatContext* rawOutput = nullptr;
    // The Matroska muxer is picked from the .mkv ending of the path.
    avformat_alloc_output_context2(&rawOutput, nullptr, nullptr, path.c_str());
    std::unique_ptr<AVFormatContext, OutputCloser> output(rawOutput);
    const AVCodec* codec = avcodec_find_encoder(codecId);
    AVStream* stream = avformat_new_stream(rawOutput, nullptr);
    std::unique_ptr<AVCodecContext, tarn::AVCodecContextDeleter> context(avcodec_alloc_context3(codec));
    const tarn::EncodeParameters params = benchParams(codecId);
    context->bit_rate = params.videoBitrate;
    context->bit_rate_tolerance = params.videoBitrateTolerance;
    context->width = kWidth;
    context->height = kHeight;
    // Codec and stream start with the same time base, and frame pts count pictures in it.
    context->time_base = stream->time_base = AVRational{params.fps2, params.fps1};
    context->gop_size = params.gop;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->sample_aspect_ratio = stream->sample_aspect_ratio = AVRational{0, 1};
    // When the container carries codec headers once in its own header, the encoder must put them
    // in extradata instead of in the stream.
    if (rawOutput->oformat->flags & AVFMT_GLOBALHEADER)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (preset)
        av_dict_set(&options, "preset", preset, 0);
    // avcodec_open2 removes the options it used from the dictionary; whatever remains is freed
    // next.
    const int opened = avcodec_open2(context.get(), codec, &options);
    av_dict_free(&options);
    // Parameters are copied only after open, once the encoder has filled in its extradata. Writing
    // the header may also change the stream's time base.
    if (opened < 0 || avcodec_parameters_from_context(stream->codecpar, context.get()) < 0 ||
        avio_open(&rawOutput->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(rawOutput, nullptr) < 0) {
        state.SkipWithError("open failed");
        return;
    }
    std::unique_ptr<AVFrame, tarn::AVFrameDeleter> frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = kWidth;
    frame->height = kHeight;
    // Buffers are aligned to 32 bytes, so linesize may exceed the width, and the copies below go
    // row by row.
    av_frame_get_buffer(frame.get(), 32);
    std::unique_ptr<AVPacket, tarn::AVPacketDeleter> packet(av_packet_alloc());
    auto writePackets = [&] {
        // Drains every packet the encoder has ready and rescales its times from the codec's time
        // base to the stream's, which the muxer may have changed.
        while (avcodec_receive_packet(context.get(), packet.get()) >= 0) {
            av_packet_rescale_ts(packet.get(), context->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(rawOutput, packet.get());
        }
    };
    int64_t index = 0;
    for (auto _ : state) {
        const HostPicture& picture = pictures[index % kDistinctPictures];
        // The encoder may still hold a reference to the last frame's buffer; making the frame
        // writable gives it a private buffer before it is overwritten.
        av_frame_make_writable(frame.get());
        av_image_copy_plane(frame->data[0], frame->linesize[0], picture.y.data(), kWidth, kWidth, kHeight);
        av_image_copy_plane(frame->data[1], frame->linesize[1], picture.u.data(), kWidth / 2, kWidth / 2, kHeight / 2);
        av_image_copy_plane(frame->data[2], frame->linesize[2], picture.v.data(), kWidth / 2, kWidth / 2, kHeight / 2);
        frame->pts = index++;
        avcodec_send_frame(context.get(), frame.get());
        writePackets();
    }
    // The loop has ended and with it the timing: finishing the file is not measured.
    avcodec_send_frame(context.get(), nullptr);
    writePackets();
    av_write_trailer(rawOutput);
    // Closes the file before it is removed.
    output.reset();
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations());
}

void BM_EncoderEncode_Mpeg4_1080p(benchmark::State& state)
{
    encoderEncode(state, AV_CODEC_ID_MPEG4, nullptr);
}
void BM_PlainLoop_Mpeg4_1080p(benchmark::State& state)
{
    plainLoop(state, AV_CODEC_ID_MPEG4, nullptr);
}
void BM_EncoderEncode_X264Ultrafast_1080p(benchmark::State& state)
{
    encoderEncode(state, AV_CODEC_ID_H264, "ultrafast");
}
void BM_PlainLoop_X264Ultrafast_1080p(benchmark::State& state)
{
    plainLoop(state, AV_CODEC_ID_H264, "ultrafast");
}

struct QuietLog {
    QuietLog() { av_log_set_level(AV_LOG_ERROR); }
} quietLog;

// Interleaved pairs, so that both sides of a ratio see the same machine load.
BENCHMARK(BM_PlainLoop_Mpeg4_1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncoderEncode_Mpeg4_1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainLoop_X264Ultrafast_1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncoderEncode_X264Ultrafast_1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
