// AVEncoder encoding and writing: time stamps, held-back pictures, planes copied, passthrough packets,
// variable-frame-size audio, the time-stamp comparison, calls after close, error texts, and ffprobe's view.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <array>
#include <map>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

#include <tarn/av_encoder.h>
#include <tarn/encoder.h>

#include "common/test_support.h"
#include "encoding_test_support.h"
#include "media_reader.h"

namespace tarn::test {
namespace {

EncodeParameters videoParams(AVCodecID codec, int width = 64, int height = 48)
{
    EncodeParameters params;
    params.videoCodecId = codec;
    params.targetWidth = width;
    params.targetHeight = height;
    return params;
}

// Opens an encoder quietly (the options step prints the codec name).
bool openQuiet(Encoder& encoder, const std::string& path, const EncodeParameters& params)
{
    EncoderError error;
    static_cast<AVEncoder*>(encoder.getBackend())->setBitExact(true);
    testing::internal::CaptureStdout();
    const bool opened = encoder.open(1, path, params, error);
    testing::internal::GetCapturedStdout();
    return opened;
}

// Container extension and video codec of the files the colour cases write: raw video keeps the host's
// bytes, the others are lossy (with a high bit rate, so that their rounding stays small).
const std::pair<std::string, AVCodecID> kFlatColourFiles[] = {
    {"nut", AV_CODEC_ID_RAWVIDEO}, {"avi", AV_CODEC_ID_MJPEG}, {"mp4", AV_CODEC_ID_MPEG4}, {"mkv", AV_CODEC_ID_H264}};

// Writes three 64x48 pictures of one flat colour in the given range.
bool writeFlatPictures(const std::string& path, AVCodecID codec, uint8_t y, uint8_t u, uint8_t v, ColorRange range)
{
    Encoder encoder(1);
    EncodeParameters params = videoParams(codec);
    params.videoBitrate = 20000000;
    if (!openQuiet(encoder, path, params))
        return false;
    std::vector<uint8_t> luma(64 * 48, y), blue(32 * 24, u), red(32 * 24, v);
    for (int index = 0; index < 3; ++index) {
        if (encoder.encode(luma.data(), blue.data(), red.data(), 64, 32, 32, range) < 0)
            return false;
    }
    encoder.close();
    return encoder.close_status() == 0;
}

TEST(AVEncoderWrite, PicturesAreStampedByCount)
{
    const std::string path = scratchDir("stamps") + "/stamps.avi";
    writeTestFile(path, videoParams(AV_CODEC_ID_MPEG4), 12);
    const MediaReport report = readMedia(path);
    ASSERT_EQ(report.streams.size(), 1u);
    const StreamReport& video = report.streams[0];
    ASSERT_EQ(video.packets, 12);
    for (int index = 0; index < 12; ++index)
        EXPECT_EQ(video.packetPts[index], index);
    EXPECT_DOUBLE_EQ(video.packetPts[9] * av_q2d(video.timeBase), 0.36);
}

TEST(AVEncoderWrite, HeldBackPicturesComeLaterAndAtCloseFromTheCallersReusedBuffer)
{
    // The host reuses one buffer and scribbles over it after each call, so the file shows the right pictures
    // only if the encoder got its own copies. x264 holds pictures for its look-ahead; Motion JPEG with frame
    // threads encodes each picture on a worker thread after the call has returned.
    const struct {
        const char* file;
        AVCodecID codec;
        const char* threads;
        bool firstHeldBack;
    } cases[] = {{"lookahead.mkv", AV_CODEC_ID_H264, nullptr, true}, {"threads.avi", AV_CODEC_ID_MJPEG, "4", false}};
    for (const auto& entry : cases) {
        const std::string path = scratchDir("lookahead") + "/" + entry.file;
        const int pictures = 30;
        Encoder encoder(1);
        if (entry.threads)
            static_cast<AVEncoder*>(encoder.getBackend())->setVideoEncoderOption("threads", entry.threads);
        ASSERT_TRUE(openQuiet(encoder, path, videoParams(entry.codec)));
        YuvPicture shared(64, 48, 0);
        std::vector<YuvPicture> sent;
        std::vector<int> results;
        for (int index = 0; index < pictures; ++index) {
            sent.emplace_back(64, 48, index);
            shared = sent.back();
            results.push_back(encoder.encode(shared.y.data(), shared.u.data(), shared.v.data(), 64, 32, 32));
            std::memset(shared.y.data(), 0, shared.y.size());
            std::memset(shared.u.data(), 255, shared.u.size());
        }
        if (entry.firstHeldBack) {
            EXPECT_EQ(results[0], 0) << "the first picture is held back";
        }
        int written = 0;
        for (const int result : results) {
            ASSERT_GE(result, 0) << entry.file;
            written += result > 0 ? 1 : 0;
        }
        if (entry.firstHeldBack) {
            EXPECT_LT(written, pictures) << "some packets only come out of the drain at close";
        }
        encoder.close();

        const MediaReport report = readMedia(path);
        ASSERT_EQ(report.streams.size(), 1u) << entry.file;
        EXPECT_EQ(report.streams[0].packets, pictures) << entry.file;
        const std::vector<Picture> decoded = decodeVideo(path);
        ASSERT_EQ(static_cast<int>(decoded.size()), pictures) << entry.file;
        for (int index = 0; index < pictures; ++index) {
            EXPECT_GE(psnr(sent[index].y, decoded[index].y), 30.0) << entry.file << " " << index;
            EXPECT_GE(psnr(sent[index].u, decoded[index].u), 30.0) << entry.file << " " << index;
        }
    }
}

TEST(AVEncoderWrite, OddSizeWithPaddedStridesRoundTripsExactly)
{
    // 61 x 31 raw video from planes wider than the picture, with guard bytes that must not show up.
    const int width = 61, height = 31, cw = 31, ch = 16;
    const int strideY = 72, strideC = 40;
    const std::string path = scratchDir("odd") + "/odd.nut";
    Encoder encoder(1);
    ASSERT_TRUE(openQuiet(encoder, path, videoParams(AV_CODEC_ID_RAWVIDEO, width, height)));
    std::vector<YuvPicture> sent;
    for (int index = 0; index < 3; ++index) {
        sent.emplace_back(width, height, index);
        std::vector<uint8_t> y(static_cast<size_t>(strideY) * height, 0xEE), u(static_cast<size_t>(strideC) * ch, 0xEE),
            v(u.size(), 0xEE);
        for (int row = 0; row < height; ++row)
            std::memcpy(&y[static_cast<size_t>(row) * strideY], &sent.back().y[static_cast<size_t>(row) * width], width);
        for (int row = 0; row < ch; ++row) {
            std::memcpy(&u[static_cast<size_t>(row) * strideC], &sent.back().u[static_cast<size_t>(row) * cw], cw);
            std::memcpy(&v[static_cast<size_t>(row) * strideC], &sent.back().v[static_cast<size_t>(row) * cw], cw);
        }
        EXPECT_GT(encoder.encode(y.data(), u.data(), v.data(), strideY, strideC, strideC), 0);
    }
    // Strides shorter than a row are refused rather than read past.
    EXPECT_EQ(encoder.encode(sent[0].y.data(), sent[0].u.data(), sent[0].v.data(), width - 1, cw, cw), AVERROR(EINVAL));
    EXPECT_EQ(encoder.encode(nullptr, sent[0].u.data(), sent[0].v.data(), width, cw, cw), AVERROR(EINVAL));
    encoder.close();
    const std::vector<Picture> decoded = decodeVideo(path);
    ASSERT_EQ(decoded.size(), 3u);
    for (size_t index = 0; index < decoded.size(); ++index) {
        EXPECT_EQ(decoded[index].y, sent[index].y) << index;
        EXPECT_EQ(decoded[index].u, sent[index].u) << index;
        EXPECT_EQ(decoded[index].v, sent[index].v) << index;
    }
}

// Encodes pictures with a separate libavcodec encoder, as a camera would have; `bFrames` reorders them.
std::vector<std::vector<uint8_t>> encodeElsewhere(const std::vector<YuvPicture>& pictures, int bFrames)
{
    std::vector<std::vector<uint8_t>> packets;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    std::unique_ptr<AVCodecContext, AVCodecContextDeleter> context(avcodec_alloc_context3(codec));
    context->width = 64;
    context->height = 48;
    context->time_base = AVRational{1, 25};
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->bit_rate = 2000000;
    context->max_b_frames = bFrames;
    context->flags |= AV_CODEC_FLAG_BITEXACT;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return packets;
    std::unique_ptr<AVFrame, AVFrameDeleter> frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = 64;
    frame->height = 48;
    av_frame_get_buffer(frame.get(), 0);
    std::unique_ptr<AVPacket, AVPacketDeleter> packet(av_packet_alloc());
    auto drain = [&] {
        while (avcodec_receive_packet(context.get(), packet.get()) >= 0) {
            packets.emplace_back(packet->data, packet->data + packet->size);
            av_packet_unref(packet.get());
        }
    };
    for (size_t index = 0; index < pictures.size(); ++index) {
        av_frame_make_writable(frame.get());
        for (int row = 0; row < 48; ++row)
            std::memcpy(frame->data[0] + row * frame->linesize[0], &pictures[index].y[row * 64], 64);
        for (int row = 0; row < 24; ++row) {
            std::memcpy(frame->data[1] + row * frame->linesize[1], &pictures[index].u[row * 32], 32);
            std::memcpy(frame->data[2] + row * frame->linesize[2], &pictures[index].v[row * 32], 32);
        }
        frame->pts = static_cast<int64_t>(index);
        avcodec_send_frame(context.get(), frame.get());
        drain();
    }
    avcodec_send_frame(context.get(), nullptr);
    drain();
    return packets;
}

struct PassthroughSource {
    const char* name;
    AVCodecID codec;
    int width, height;
    std::vector<std::vector<uint8_t>> packets;  ///< decode order, one picture each
};

std::vector<PassthroughSource> passthroughSources()
{
    std::vector<YuvPicture> pictures;
    for (int index = 0; index < 10; ++index)
        pictures.emplace_back(64, 48, index);
    return {
        {"mpeg4", AV_CODEC_ID_MPEG4, 64, 48, encodeElsewhere(pictures, 0)},
        {"mpeg4 with B-frames", AV_CODEC_ID_MPEG4, 64, 48, encodeElsewhere(pictures, 2)},
        // A camera's H.264 with B-frames (2, decode order I P B B P B B P B B).
        {"h264 with B-frames", AV_CODEC_ID_H264, 62, 34,
         splitPictures(dataPath("h264_bframes_62x34.h264"), AV_CODEC_ID_H264)},
    };
}

TEST(AVEncoderWrite, EncodedVideoPassesThroughInPresentationOrder)
{
    // Every picture lands once, decode times rise, presentation times are the picture grid in the order the
    // pictures are shown, and FFmpeg reads the file back without a word about time stamps and decodes
    // exactly the pictures that decoding the packets directly gives.
    for (const PassthroughSource& source : passthroughSources()) {
        ASSERT_EQ(source.packets.size(), 10u) << source.name;
        const std::vector<Picture> expected = decodePictures(source.packets, source.codec);
        ASSERT_EQ(expected.size(), 10u) << source.name;
        for (const char* container : {"mkv", "mp4", "mov", "ts", "avi", "nut"}) {
            const std::string label = std::string(source.name) + " in " + container;
            const std::string path = scratchDir("passthrough") + "/pass." + container;
            Encoder encoder(1);
            EncodeParameters params = videoParams(source.codec, source.width, source.height);
            ASSERT_TRUE(openQuiet(encoder, path, params)) << label;
            std::vector<uint8_t> hostBuffer;
            for (const auto& packet : source.packets) {
                hostBuffer = packet;
                EXPECT_EQ(encoder.output_encoded_video(hostBuffer.data(), static_cast<int>(hostBuffer.size())),
                          static_cast<int>(hostBuffer.size()))
                    << label;
                // The host reuses its buffer: packets that wait must have been copied.
                std::fill(hostBuffer.begin(), hostBuffer.end(), uint8_t{0xA5});
            }
            EXPECT_EQ(encoder.output_encoded_video(hostBuffer.data(), 0), 0);
            EXPECT_EQ(encoder.output_encoded_video(hostBuffer.data(), -5), -5);
            encoder.close();
            EXPECT_EQ(encoder.close_status(), 0) << label;

            FFmpegLogCapture ffmpegLog;
            const MediaReport report = readMedia(path);
            const std::vector<Picture> decoded = decodeVideo(path);
            EXPECT_EQ(ffmpegLog.messages(), std::vector<std::string>{}) << label;
            ASSERT_EQ(report.streams.size(), 1u) << label;
            const StreamReport& video = report.streams[0];
            ASSERT_EQ(video.packets, 10) << label;
            int64_t lastDts = INT64_MIN;
            std::vector<double> shown;
            for (int index = 0; index < 10; ++index) {
                if (video.packetDts[index] != AV_NOPTS_VALUE) {
                    EXPECT_GT(video.packetDts[index], lastDts) << label << " packet " << index;
                    lastDts = video.packetDts[index];
                }
                if (video.packetPts[index] != AV_NOPTS_VALUE)
                    shown.push_back(video.packetPts[index] * av_q2d(video.timeBase));
            }
            if (std::string(container) != "avi") {  // AVI stores no presentation times
                ASSERT_EQ(shown.size(), 10u) << label;
                std::sort(shown.begin(), shown.end());
                for (int index = 0; index < 10; ++index)
                    EXPECT_NEAR(shown[index] - shown[0], index * 0.04, 1e-3) << label;
            }
            ASSERT_EQ(decoded.size(), expected.size()) << label;
            for (size_t index = 0; index < decoded.size(); ++index) {
                // Shown in the order decoded, one picture period apart (AVI stores no times for the pictures
                // that come out of the decoder's drain).
                if (!std::isnan(decoded[index].seconds)) {
                    EXPECT_NEAR(decoded[index].seconds - decoded[0].seconds, index * 0.04, 1e-3) << label << " " << index;
                }
                EXPECT_EQ(decoded[index].y, expected[index].y) << label << " picture " << index;
                EXPECT_EQ(decoded[index].u, expected[index].u) << label << " picture " << index;
            }
        }
    }
}

TEST(AVEncoderWrite, MotionJpegShowsTheColoursOfTheOtherCodecs)
{
    // Host pictures are limited range; Motion JPEG stores full range. Flat colours, decoded and converted
    // to RGB as a player does, must look the same from every codec as from raw video (which keeps the
    // host's bytes), and raw video as BT.601 says. Lossy codecs get a high bit rate, so that what is
    // compared is the range and not their rounding.
    const struct {
        uint8_t y, u, v;
    } colours[] = {{235, 128, 128}, {16, 128, 128}, {180, 90, 200}, {81, 90, 240}, {145, 54, 34}};
    for (const auto& colour : colours) {
        std::map<std::string, std::array<double, 3>> shown;
        for (const auto& [file, codec] : kFlatColourFiles) {
            const std::string path = scratchDir("colours") + "/flat." + file;
            ASSERT_TRUE(writeFlatPictures(path, codec, colour.y, colour.u, colour.v, ColorRange::Studio));
            shown[file] = meanColour(path);
        }
        const double luma = 1.164 * (colour.y - 16);
        const std::array<double, 3> expected{luma + 1.596 * (colour.v - 128),
                                             luma - 0.392 * (colour.u - 128) - 0.813 * (colour.v - 128),
                                             luma + 2.017 * (colour.u - 128)};
        for (size_t channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(shown["nut"][channel], std::clamp(expected[channel], 0.0, 255.0), 1.0) << channel;
        for (const auto& [file, rgb] : shown) {
            for (size_t channel = 0; channel < 3; ++channel) {
                EXPECT_NEAR(rgb[channel], shown["nut"][channel], 2.0)
                    << file << " channel " << channel << " of YUV " << int(colour.y) << "," << int(colour.u) << ","
                    << int(colour.v);
            }
        }
    }
}

TEST(AVEncoderWrite, FullRangePicturesAreWrittenAtTheLevelsOfTheirStream)
{
    // A host hands over a full-range picture (a decoded Motion JPEG frame, say) and says so: every codec
    // shows its colours as BT.601 full range says, whether the stream is full range (Motion JPEG) or studio
    // range (the others, raw video included).
    const struct {
        uint8_t y, u, v;
    } colours[] = {{255, 128, 128}, {0, 128, 128}, {200, 128, 128}, {40, 128, 128}, {128, 100, 160}, {90, 150, 110}};
    for (const auto& colour : colours) {
        // (The last four would be 7 to 14 levels off if the samples were taken as studio range.)
        const std::array<double, 3> expected{
            std::clamp(colour.y + 1.402 * (colour.v - 128), 0.0, 255.0),
            std::clamp(colour.y - 0.344136 * (colour.u - 128) - 0.714136 * (colour.v - 128), 0.0, 255.0),
            std::clamp(colour.y + 1.772 * (colour.u - 128), 0.0, 255.0)};
        for (const auto& [file, codec] : kFlatColourFiles) {
            const std::string path = scratchDir("full_range") + "/full." + file;
            ASSERT_TRUE(writeFlatPictures(path, codec, colour.y, colour.u, colour.v, ColorRange::Full));
            const std::array<double, 3> shown = meanColour(path);
            for (size_t channel = 0; channel < 3; ++channel) {
                EXPECT_NEAR(shown[channel], expected[channel], 2.0)
                    << file << " channel " << channel << " of full-range YUV " << int(colour.y) << ","
                    << int(colour.u) << "," << int(colour.v);
            }
        }
    }
}

// A back end that knows only encode_video takes studio-range pictures through the range-aware call and
// refuses full-range ones (it would write them with wrong levels); no back end is -1 as for encode.
TEST(AVEncoderWrite, BackEndsWithoutRangeSupportRefuseFullRangePictures)
{
    auto* fake = new FakeEncoder;
    Encoder encoder;
    encoder.setBackend(fake);
    std::vector<uint8_t> y(64 * 48), u(32 * 24), v(32 * 24);
    EXPECT_EQ(encoder.encode(y.data(), u.data(), v.data(), 64, 32, 32, ColorRange::Studio), 0);
    EXPECT_EQ(fake->videoCalls, 1);
    EXPECT_EQ(encoder.encode(y.data(), u.data(), v.data(), 64, 32, 32, ColorRange::Full), AVERROR(ENOSYS));
    EXPECT_EQ(fake->videoCalls, 1);

    Encoder none;
    testing::internal::CaptureStdout();
    EXPECT_EQ(none.encode(y.data(), u.data(), v.data(), 64, 32, 32, ColorRange::Full), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("not initialized"), std::string::npos);
}

TEST(AVEncoderWrite, VariableFrameSizeAudioIsWrittenInFramesOfTenThousand)
{
    EncodeParameters params;
    params.videoCodecId = 0;
    params.audioCodecId = AV_CODEC_ID_PCM_S16LE;
    params.audioSampleRate = 16000;
    const std::string path = scratchDir("pcm") + "/pcm.avi";
    Encoder encoder(1);
    ASSERT_TRUE(openQuiet(encoder, path, params));
    ASSERT_EQ(encoder.getAudioInputFrameSize(), 10000);
    std::vector<short> samples(20000);
    for (int frame = 0; frame < 3; ++frame) {
        for (int index = 0; index < 10000; ++index) {
            samples[2 * index] = static_cast<short>(frame * 10000 + index);  // left: a ramp
            samples[2 * index + 1] = static_cast<short>(-index);             // right: its mirror
        }
        EXPECT_EQ(encoder.encode_audio(samples.data(), nullptr, 0), 0);
    }
    EXPECT_TRUE(encoder.encode_silence(15000));  // one more frame; the half frame is dropped
    encoder.close();

    int channels = 0, rate = 0;
    const std::vector<float> decoded = decodeAudio(path, channels, rate);
    ASSERT_EQ(channels, 2);
    EXPECT_EQ(rate, 16000);
    ASSERT_EQ(decoded.size(), 2u * 40000);
    for (int index = 0; index < 30000; index += 997) {
        EXPECT_EQ(static_cast<int>(decoded[2 * index] * 32768.0f), static_cast<short>(index)) << index;
        EXPECT_EQ(static_cast<int>(decoded[2 * index + 1] * 32768.0f), -(index % 10000)) << index;
    }
    for (int index = 30000; index < 40000; ++index)
        ASSERT_EQ(decoded[2 * index], 0.0f) << index;
}

TEST(AVEncoderWrite, SilenceOfEncodersWithLargeFrames)
{
    // TTA stereo at 44.1 kHz and WavPack stereo at 96 kHz take frames of more values than the shared
    // silence holds; their silent frames must be whole and silent.
    const struct {
        AVCodecID codec;
        int rate;
    } cases[] = {{AV_CODEC_ID_TTA, 44100}, {AV_CODEC_ID_WAVPACK, 96000}};
    for (const auto& entry : cases) {
        EncodeParameters params;
        params.videoCodecId = 0;
        params.audioCodecId = entry.codec;
        params.audioSampleRate = entry.rate;
        const std::string path = scratchDir("large_silence") + "/" + avcodec_get_name(entry.codec) + ".mkv";
        Encoder encoder(1);
        ASSERT_TRUE(openQuiet(encoder, path, params)) << path;
        const int frameSize = encoder.getAudioInputFrameSize();
        ASSERT_EQ(encoder.getAudioChannels(), 2);
        ASSERT_GT(frameSize * 2, 65536) << "the case needs frames larger than the shared zeros";
        EXPECT_TRUE(encoder.encode_silence(2 * frameSize));
        encoder.close();
        EXPECT_EQ(encoder.close_status(), 0);
        int channels = 0, rate = 0;
        const std::vector<float> decoded = decodeAudio(path, channels, rate);
        EXPECT_EQ(decoded.size(), static_cast<size_t>(2 * frameSize) * 2) << path;
        EXPECT_EQ(std::count(decoded.begin(), decoded.end(), 0.0f), static_cast<long>(decoded.size())) << path;
    }
}

TEST(AVEncoderWrite, AudioAgainstVideoOrdering)
{
    // 25 pictures per second against PCM at 25000 Hz: one audio frame of 10000 samples lasts 10 pictures.
    const struct {
        int pictures;
        int audioFrames;
        int expected;
    } cases[] = {
        {0, 0, 0}, {1, 0, -1}, {9, 1, 1}, {10, 1, 0}, {11, 1, -1}, {25, 2, -1}, {20, 3, 1},
    };
    for (const auto& entry : cases) {
        EncodeParameters params = videoParams(AV_CODEC_ID_RAWVIDEO);
        params.audioCodecId = AV_CODEC_ID_PCM_S16LE;
        params.audioSampleRate = 25000;
        const std::string path = scratchDir("order") + "/order.nut";
        Encoder encoder(1);
        ASSERT_TRUE(openQuiet(encoder, path, params));
        YuvPicture picture(64, 48, 0);
        std::vector<short> silence(20000);
        for (int index = 0; index < entry.pictures; ++index)
            encoder.encode(picture.y.data(), picture.u.data(), picture.v.data(), 64, 32, 32);
        for (int index = 0; index < entry.audioFrames; ++index)
            encoder.encode_audio(silence.data(), nullptr, 0);
        EXPECT_EQ(encoder.compareAudioVideoPTS(), entry.expected) << entry.pictures << " " << entry.audioFrames;
        double difference = 3.5;
        EXPECT_EQ(encoder.compareAudioVideoPTS(difference), entry.expected);
        EXPECT_EQ(difference, 0.0) << "this back end reports only the ordering";
        EXPECT_EQ(encoder.behindAudioSamples(), 0);
        encoder.close();
    }
}

TEST(AVEncoderWrite, CallsAfterCloseFailCleanly)
{
    EncodeParameters params = videoParams(AV_CODEC_ID_MPEG4);
    params.audioCodecId = AV_CODEC_ID_MP2;
    const std::string path = scratchDir("closed") + "/closed.avi";
    Encoder encoder(1);
    ASSERT_TRUE(openQuiet(encoder, path, params));
    encoder.close();
    YuvPicture picture(64, 48, 0);
    std::vector<short> samples(4096);
    unsigned char packet[16] = {};
    EXPECT_LT(encoder.encode(picture.y.data(), picture.u.data(), picture.v.data(), 64, 32, 32), 0);
    EXPECT_LT(encoder.encode_audio(samples.data(), nullptr, 0), 0);
    EXPECT_EQ(encoder.output_encoded_video(packet, 16), -1);
    encoder.close();
    EXPECT_TRUE(encoder.isVideo()) << "the streams stay until the encoder is destroyed";
    EXPECT_TRUE(encoder.isAudio());
    const MediaReport report = readMedia(path);
    EXPECT_TRUE(report.opened);
    EXPECT_EQ(report.streams.size(), 2u);
}

TEST(AVEncoderWrite, ErrorTexts)
{
    EXPECT_EQ(AVEncoder::ffmpegErrorCodeToString(AVERROR(EINVAL)), "Invalid argument");
    EXPECT_EQ(AVEncoder::ffmpegErrorCodeToString(AVERROR_EOF), "End of file");
    EXPECT_EQ(AVEncoder::ffmpegErrorCodeToString(-123456789), "Error number -123456789 occurred");
}

TEST(AVEncoderWrite, FfprobeSeesEveryFrame)
{
    EncodeParameters params = videoParams(AV_CODEC_ID_H264);
    params.audioCodecId = AV_CODEC_ID_AAC;
    const std::string path = scratchDir("ffprobe") + "/probe.mp4";
    writeTestFile(path, params, 25);

    QProcess probe;
    probe.start("ffprobe", QStringList{"-v", "error", "-count_frames", "-show_entries",
                                       "stream=codec_name,width,height,nb_read_frames,sample_rate,channels", "-of",
                                       "csv=p=0", QString::fromStdString(path)});
    ASSERT_TRUE(probe.waitForFinished(30000)) << "ffprobe did not run";
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].trimmed().toStdString(), "h264,64,48,25");
    EXPECT_TRUE(lines[1].startsWith("aac,44100,2,")) << lines[1].toStdString();
    // One second of audio at 1024 samples per frame, plus the encoder's priming frame.
    EXPECT_GE(lines[1].section(',', 3).toInt(), 43) << lines[1].toStdString();
}

}  // namespace
}  // namespace tarn::test
