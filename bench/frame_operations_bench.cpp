// Frame operations on 1080p 4:2:0 frames, each beside its anchor in the same run:
//   - constant-alpha overlay blend (VideoFrame::alphaBlending, run-time SIMD choice) against the scalar
//     reference kernel on the same planes, and against memcpy of the same bytes;
//   - convertToQImage against a bare sws_scale of the same conversion into a preallocated buffer;
//   - clone against memcpy of its planes into preallocated buffers.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <tarn/video_frame.h>
#include <tarn/video_frame_qt.h>

#include "codecs/backends/ffmpeg_ptr.h"
#include "codecs/frames/alpha_blend_kernels.h"
#include "codecs/frames/alpha_blend_planes.h"

namespace {

using tarn::VideoFrame;
// Every benchmark here uses this size. planeBytes and the sizes of the memcpy anchors come from
// it, so changing it changes all the reported throughputs together.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

VideoFrame makeFrame(uint8_t seed)
{
    VideoFrame frame(kWidth, kHeight, VideoFrame::Format_YUV420P, tarn::BufferProperties(32));
    // The frame is mapped read-write only while the pattern is written. It is unmapped before it
    // is returned, so each benchmark maps it itself if it needs to.
    frame.map(VideoFrame::ReadWrite);
    tarn::VideoFrameQt* impl = frame.impl();
    // Each plane gets a gradient that depends on the seed. For seed 1, the sample at x=2, y=1
    // becomes 2*7 + 1*3 + 1 = 18. Values above 255 wrap through the cast.
    for (QVideoFrame plane : {impl->qVideoFrameY(), impl->qVideoFrameU(), impl->qVideoFrameV()}) {
        // The loops use each plane's own width and height, so the half-size U and V planes of
        // 4:2:0 are filled only over their visible area. Rows are addressed through bytesPerLine,
        // so any padding after a row is left as allocated.
        for (int y = 0; y < plane.height(); ++y)
            for (int x = 0; x < plane.width(); ++x)
                plane.bits()[y * plane.bytesPerLine() + x] = static_cast<uint8_t>(x * 7 + y * 3 + seed);
    }
    frame.unmap();
    return frame;
}

// Visible bytes of the three planes (what the blend reads from the overlay and writes into the frame).
int64_t planeBytes()
{
    // 1920*1080 = 2,073,600 luma bytes plus 2 * 960 * 540 = 1,036,800 chroma bytes gives
    // 3,110,400. Row padding is not counted. int64_t keeps iterations times bytes from
    // overflowing.
    return int64_t{kWidth} * kHeight + 2 * int64_t{kWidth / 2} * (kHeight / 2);
}

// The public blend uses a constant alpha of 128 at offset 0,0, and the target is reblended in
// place on every pass. The label gives the SIMD level chosen at run time, to set beside the scalar
// twin.
void BM_AlphaBlendConstant1080p(benchmark::State& state)
{
    VideoFrame target = makeFrame(1);
    const VideoFrame overlay = makeFrame(90);
    for (auto _ : state)
        benchmark::DoNotOptimize(target.alphaBlending(0, 0, overlay, 128));
    state.SetBytesProcessed(state.iterations() * planeBytes());
    state.SetLabel(tarn::frameops::simdLevelName(tarn::frameops::activeSimdLevel()));
}

void BM_AlphaBlendConstantScalarTwin1080p(benchmark::State& state)
{
    VideoFrame target = makeFrame(1);
    const VideoFrame overlay = makeFrame(90);
    // The target is mapped for writing because the blend writes into it. The overlay is only read.
    // Both stay mapped for the whole loop, so mapping is not timed.
    target.map(VideoFrame::ReadWrite);
    overlay.map();
    // The plane pointers and strides are valid only while the frames are mapped. They are used up
    // to the unmaps after the loop.
    tarn::frameops::BlendTarget planes;
    planes.y = target.bitsY();
    planes.strideY = target.bytesPerLineY();
    planes.u = target.bitsU();
    planes.strideU = target.bytesPerLineU();
    planes.v = target.bitsV();
    planes.strideV = target.bytesPerLineV();
    tarn::frameops::BlendOverlay over;
    over.y = overlay.bitsY();
    over.strideY = overlay.bytesPerLineY();
    over.u = overlay.bitsU();
    over.strideU = overlay.bytesPerLineU();
    over.v = overlay.bitsV();
    over.strideV = overlay.bytesPerLineV();
    for (auto _ : state) {
        // The same planes, mode and alpha as the public call go through blendPlanes with the
        // scalar row kernel. ClobberMemory then stops the compiler from dropping the writes.
        tarn::frameops::blendPlanes(planes, over, kWidth, kHeight, tarn::frameops::BlendMode::Constant, 128,
                                    &tarn::frameops::blendRowConstantScalar);
        benchmark::ClobberMemory();
    }
    target.unmap();
    overlay.unmap();
    state.SetBytesProcessed(state.iterations() * planeBytes());
}

void BM_MemcpyOverlayBytes1080p(benchmark::State& state)
{
    // The anchor copies one contiguous block of the same 3,110,400 bytes that the blend reads and
    // writes, which gives a pure memory-pass reference.
    std::vector<uint8_t> from(static_cast<size_t>(planeBytes()), 7), to(static_cast<size_t>(planeBytes()));
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * planeBytes());
}

void BM_ConvertToQImage1080p(benchmark::State& state)
{
    const VideoFrame frame = makeFrame(5);
    for (auto _ : state) {
        // Each pass builds a new QImage, so its allocation is timed. The sws_scale anchor writes
        // into a buffer that is allocated once.
        QImage image = frame.convertToQImage(VideoFrame::Format_Invalid, 0, 0, -1, -1, 0, 0, 0, 0, 0, 0);
        // Using the pixel pointer keeps the conversion from being optimised away.
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_SwsScaleToBgra1080p(benchmark::State& state)
{
    const VideoFrame frame = makeFrame(5);
    frame.map();
    // The context is created once, outside the loop, so only sws_scale is timed. Source and target
    // have the same size, so the call only converts the format.
    tarncodecs::ffmpeg::SwsContextPtr context(sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV420P, kWidth, kHeight,
                                                             AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                                             nullptr));
    // sws_scale takes arrays of four entries. The unused fourth plane gets a null pointer and a
    // zero stride.
    const uint8_t* planes[4] = {frame.bitsY(), frame.bitsU(), frame.bitsV(), nullptr};
    const int strides[4] = {frame.bytesPerLineY(), frame.bytesPerLineU(), frame.bytesPerLineV(), 0};
    // 1920 * 4 * 1080 = 8,294,400 bytes of BGRA, plus 4096 bytes of slack after the rows that are
    // written.
    std::vector<uint8_t> out(static_cast<size_t>(kWidth) * 4 * kHeight + 4096);
    uint8_t* target[4] = {out.data()};
    // 7680 bytes per row, with the rows packed tightly.
    int targetStride[4] = {kWidth * 4};
    for (auto _ : state) {
        sws_scale(context.get(), planes, strides, 0, kHeight, target, targetStride);
        benchmark::ClobberMemory();
    }
    frame.unmap();
}

void BM_Clone1080p(benchmark::State& state)
{
    const VideoFrame frame = makeFrame(9);
    for (auto _ : state) {
        // The clone is built with the same BufferProperties argument as makeFrame. It is allocated
        // and copied on every pass.
        VideoFrame clone = frame.clone(tarn::BufferProperties(32));
        benchmark::DoNotOptimize(clone.impl());
    }
    state.SetBytesProcessed(state.iterations() * planeBytes());
}

void BM_MemcpyPlanes1080p(benchmark::State& state)
{
    const VideoFrame frame = makeFrame(9);
    frame.map();
    // The copy sizes use the stride, so they include any row padding. SetBytesProcessed counts
    // only visible bytes, as in BM_Clone1080p, so the two throughputs stay comparable.
    const int64_t luma = int64_t{frame.bytesPerLineY()} * kHeight;
    const int64_t chroma = int64_t{frame.bytesPerLineU()} * (kHeight / 2);
    std::vector<uint8_t> y(static_cast<size_t>(luma)), u(static_cast<size_t>(chroma)), v(static_cast<size_t>(chroma));
    for (auto _ : state) {
        std::memcpy(y.data(), frame.bitsY(), y.size());
        std::memcpy(u.data(), frame.bitsU(), u.size());
        std::memcpy(v.data(), frame.bitsV(), v.size());
        benchmark::ClobberMemory();
    }
    // The frame is unmapped only after the loop, because the plane pointers are read on every
    // pass.
    frame.unmap();
    state.SetBytesProcessed(state.iterations() * planeBytes());
}

}  // namespace

// Each result is shown in microseconds.
BENCHMARK(BM_AlphaBlendConstant1080p)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AlphaBlendConstantScalarTwin1080p)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyOverlayBytes1080p)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertToQImage1080p)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SwsScaleToBgra1080p)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Clone1080p)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyPlanes1080p)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
