// Demo step of the encoder: a test pattern with a tone written as MP4 (H.264 + AAC) and AVI (MPEG-4 + MP2)
// through tarn::Encoder, then read back through libavformat.

#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "tarn-codecs/command.h"
#include "tarn-codecs/encode.h"
#include "tarn-codecs/media_probe.h"

namespace {

bool writeAndShow(const tarntool::DemoContext& context, const char* name, AVCodecID video, AVCodecID audio)
{
    tarntool::EncodeRequest request;
    request.output = context.outDir + "/" + name;
    request.params.videoCodecId = video;
    request.params.audioCodecId = audio;
    request.params.targetWidth = 320;
    request.params.targetHeight = 240;
    request.seconds = 2.0;
    request.progress = false;
    std::fflush(stdout);
    if (tarntool::runEncode(request) != 0)
        return false;
    return tarntool::printMediaSummary(request.output);
}

bool encodeDemo(const tarntool::DemoContext& context)
{
    const bool mp4 = writeAndShow(context, "encoded_h264_aac.mp4", AV_CODEC_ID_H264, AV_CODEC_ID_AAC);
    const bool avi = writeAndShow(context, "encoded_mpeg4_mp2.avi", AV_CODEC_ID_MPEG4, AV_CODEC_ID_MP2);
    return mp4 && avi;
}

tarntool::DemoStepRegistration encodeStep(500, "Encoding: test pattern and tone written as MP4 and AVI, read back",
                                          encodeDemo);

}  // namespace
