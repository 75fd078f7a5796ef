// The JPEG 2000 back end: frame geometry, picture content against an independent decode, rejected
// data, opening and closing under the process-wide mutex, and decoders on several threads.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <ajpeg2000.h>

#include "codecs/backends/codec_decoder.h"
#include "codecs/backends/jpeg2000_decoder.h"
#include "common/test_support.h"
#include "jpeg2000/reference_decode.h"

namespace {

using tarncodecs::CodecKind;
using tarncodecs::DecodedFrame;
using tarncodecs::EncodedFrame;
using tarncodecs::_private::Jpeg2000Decoder;
using tarncodecs::_private::Jpeg2000Library;

// Exercises the JPEG 2000 back end through Jpeg2000Decoder. Each test builds a decoder with a
// reduction count, calls init, feeds it EncodedFrame units made from fixture files or raw bytes,
// and checks the frames that decode returns. Content tests compare each plane against
// referenceDecode by PSNR. The later tests pass the function table in namespace fake, which
// records what the decoder asked for, can force the open or the memory-reuse call to fail, and
// probes jpeg2000HandleMutex from another thread. Its shared atomics must be cleared with
// fake::reset before each test that uses fake::library.
std::string fixture(const std::string& name)
{
    return tarn::test::dataPath("jpeg2000/" + name);
}

std::unique_ptr<EncodedFrame> unitOf(const std::vector<uint8_t>& bytes)
{
    // Tags the bytes as JPEG2000 whatever they hold, so the truncated and text inputs below reach
    // the decoder as JPEG 2000 units.
    return std::make_unique<EncodedFrame>(
        tarncodecs::Buffer::copyOf(bytes.data(), static_cast<uint32_t>(bytes.size())), tarncodecs::JPEG2000);
}

std::unique_ptr<EncodedFrame> unitOfFixture(const std::string& name)
{
    return unitOf(tarn::test::readFile(fixture(name)));
}

/// The frame of one decode, or null when there is not exactly one.
std::unique_ptr<DecodedFrame> decodeOne(Jpeg2000Decoder& decoder, std::unique_ptr<EncodedFrame> unit)
{
    auto frames = decoder.decode(std::move(unit));
    // Zero frames (a refusal or a closed decoder) and several frames both give null, so
    // ASSERT_TRUE on the result tells exactly one frame from any other count.
    return frames.size() == 1 ? std::move(frames.front()) : nullptr;
}

std::string frameDigest(const DecodedFrame& frame)
{
    // Concatenates the hex MD5 of planes 0 to 2, each over its whole buffer; plane 3 is not read.
    // Two frames give equal digests only when all three plane hashes match in order.
    std::string digest;
    for (int i = 0; i < 3; ++i) {
        const auto& plane = frame.plane(i);
        digest += tarn::test::md5Hex(plane.data->data(), plane.data->size());
    }
    return digest;
}

TEST(Jpeg2000Decoder, OddImageGivesEvenFrameWithHalfWidthChroma)
{
    struct Case {
        uint32_t reduction;
        uint32_t width, height, chromaWidth;
    };
    // 641 x 481 at reduction 0 rounds up to the even 642 x 482, and 4:2:2 chroma is half of 642,
    // so 321. Reductions 1 and 2 expect 320 x 240 and 160 x 120.
    for (const Case& c : {Case{0, 642, 482, 321}, Case{1, 320, 240, 160}, Case{2, 160, 120, 80}}) {
        SCOPED_TRACE(c.reduction);
        Jpeg2000Decoder decoder(tarncodecs::JPEG2000, c.reduction);
        ASSERT_TRUE(decoder.init());
        auto frame = decodeOne(decoder, unitOfFixture("yuv420_641x481.j2k"));
        ASSERT_TRUE(frame);
        EXPECT_TRUE(frame->isValid());
        EXPECT_EQ(frame->pixelFormat(), tarncodecs::PixelYUV422P);
        EXPECT_EQ(frame->width(), c.width);
        EXPECT_EQ(frame->height(), c.height);
        EXPECT_EQ(frame->plane(0).stride, c.width);
        EXPECT_EQ(frame->plane(1).stride, c.chromaWidth);
        EXPECT_EQ(frame->plane(2).stride, c.chromaWidth);
        EXPECT_EQ(frame->plane(1).data->size(), c.chromaWidth * c.height);
        // A YUV422P frame has no fourth plane, so its buffer holds no data.
        EXPECT_EQ(frame->plane(3).data->data(), nullptr);
    }
}

TEST(Jpeg2000Decoder, ExtraColumnAndRowRepeatTheLastOnes)
{
    Jpeg2000Decoder decoder(tarncodecs::JPEG2000, 0);
    ASSERT_TRUE(decoder.init());
    auto frame = decodeOne(decoder, unitOfFixture("yuv420_641x481.j2k"));
    ASSERT_TRUE(frame);
    const uint8_t* y = frame->plane(0).data->data();
    const uint32_t stride = frame->plane(0).stride;
    // Column 641 only makes the width even; in each of the 481 real rows it must equal column 640,
    // the last real column.
    for (uint32_t row = 0; row < 481; ++row)
        ASSERT_EQ(y[row * stride + 641], y[row * stride + 640]) << "row " << row;
    // Row 481 only makes the height even; it must repeat row 480 across all 642 columns, the added
    // column included.
    for (uint32_t column = 0; column < 642; ++column)
        ASSERT_EQ(y[481 * stride + column], y[480 * stride + column]) << "column " << column;
}

struct ContentCase {
    const char* file;
    uint32_t reduction;
};

// Lets gtest print a case as text in failure messages instead of raw bytes.
void PrintTo(const ContentCase& c, std::ostream* out)
{
    *out << c.file << " reduced " << c.reduction << " times";
}

class Jpeg2000Content : public ::testing::TestWithParam<ContentCase> {};

// Lossy pictures are compared by PSNR: the reference converts in floating point, the library in fixed
// point, so single samples may differ by one.
TEST_P(Jpeg2000Content, MatchesIndependentDecode)
{
    const ContentCase c = GetParam();
    const auto reference = tarn::test::referenceDecode(fixture(c.file), c.reduction);
    // A zero width means the reference decode produced nothing to compare against.
    ASSERT_GT(reference.width, 0u);

    Jpeg2000Decoder decoder(tarncodecs::JPEG2000, c.reduction);
    ASSERT_TRUE(decoder.init());
    auto frame = decodeOne(decoder, unitOfFixture(c.file));
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->width(), reference.width);
    ASSERT_EQ(frame->height(), reference.height);
    const std::vector<uint8_t>* expected[3] = {&reference.y, &reference.u, &reference.v};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& plane = frame->plane(i);
        // Stride times height must equal the reference plane size, so each row of the frame is
        // exactly as wide as the reference's.
        ASSERT_EQ(size_t(plane.stride) * frame->height(), expected[i]->size());
        // Even if every sample differed by one, PSNR would be 10 log10(255 squared / 1), about
        // 48.1 dB, so a 40 dB bound allows the fixed-point rounding.
        EXPECT_GE(tarn::test::psnr(plane.data->data(), expected[i]->data(), expected[i]->size()), 40.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, Jpeg2000Content,
    ::testing::Values(ContentCase{"yuv420_641x481.j2k", 0}, ContentCase{"yuv420_641x481.j2k", 1},
                      ContentCase{"yuv444_61x31.jp2", 0}, ContentCase{"yuv422_61x31.jp2", 0},
                      ContentCase{"rgb24_61x31.jp2", 0}, ContentCase{"rgb24_61x31.jp2", 1},
                      ContentCase{"rgb_mct_61x31.j2k", 0}, ContentCase{"gray16_61x31.jp2", 0},
                      ContentCase{"gray12_signed_61x31.j2k", 0}),
    [](const ::testing::TestParamInfo<ContentCase>& info) {
        // Turns each non-alphanumeric character into an underscore so the result is a valid test
        // name: yuv420_641x481.j2k at reduction 1 becomes yuv420_641x481_j2k_r1.
        std::string name = info.param.file;
        for (char& ch : name) {
            // The cast keeps negative char values away from std::isalnum, where they would be
            // undefined.
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        }
        return name + "_r" + std::to_string(info.param.reduction);
    });

TEST(Jpeg2000Decoder, GreyGivesNeutralChroma)
{
    Jpeg2000Decoder decoder(tarncodecs::JPEG2000, 0);
    ASSERT_TRUE(decoder.init());
    auto frame = decodeOne(decoder, unitOfFixture("gray16_61x31.jp2"));
    ASSERT_TRUE(frame);
    for (int i = 1; i < 3; ++i) {
        const auto& plane = frame->plane(i);
        // A grey image has no colour, so every byte of planes 1 and 2 must be 128, the midpoint of
        // 8-bit chroma.
        const std::vector<uint8_t> neutral(plane.data->size(), 128);
        EXPECT_EQ(std::vector<uint8_t>(plane.data->data(), plane.data->data() + plane.data->size()), neutral);
    }
}

TEST(Jpeg2000Decoder, RejectedDataGivesNoFrameAndDecoderStaysUsable)
{
    const auto good = tarn::test::readFile(fixture("yuv420_641x481.j2k"));
    // Three kinds of bad input: half the code stream, only its first 30 bytes, and text that is no
    // image at all.
    const std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
    const std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 30);
    const std::vector<uint8_t> text{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    Jpeg2000Decoder decoder(tarncodecs::JPEG2000, 0);
    ASSERT_TRUE(decoder.init());
    for (const auto* bad : {&truncated, &headerOnly, &text}) {
        EXPECT_TRUE(decoder.decode(unitOf(*bad)).empty());
        EXPECT_TRUE(decoder.isInitialized());
    }
    // An empty unit and a null pointer are refused as well; the good stream afterwards shows the
    // decoder still works.
    EXPECT_TRUE(decoder.decode(std::make_unique<EncodedFrame>()).empty());
    EXPECT_TRUE(decoder.decode(nullptr).empty());
    EXPECT_TRUE(decodeOne(decoder, unitOf(good)));
}

TEST(Jpeg2000Decoder, ReductionBeyondTheResolutionLevelsGivesNoFrame)
{
    // The 61 x 31 pictures have 5 resolution levels (ffmpeg's default); 5 halvings need 6.
    Jpeg2000Decoder decoder(tarncodecs::JPEG2000, 5);
    ASSERT_TRUE(decoder.init());
    EXPECT_TRUE(decoder.decode(unitOfFixture("rgb24_61x31.jp2")).empty());
}

TEST(Jpeg2000Decoder, ClosedDecoderGivesNoFrame)
{
    Jpeg2000Decoder decoder(tarncodecs::JPEG2000, 0);
    EXPECT_FALSE(decoder.isInitialized());
    // Without init the decoder stays closed and decode returns no frame rather than opening
    // itself.
    EXPECT_TRUE(decoder.decode(unitOfFixture("yuv420_641x481.j2k")).empty());
}

TEST(Jpeg2000Decoder, FactoryBuildsItForJpeg2000AndOpensOnFirstDecode)
{
    auto codec = tarncodecs::createCodecDecoder(tarncodecs::JPEG2000, true);
    ASSERT_TRUE(codec);
    auto* backend = dynamic_cast<Jpeg2000Decoder*>(&codec->backend());
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(backend->reduction(), 0u);
    EXPECT_FALSE(backend->isInitialized());
    EXPECT_EQ(codec->kind(), tarncodecs::JPEG2000);
    EXPECT_EQ(codec->backend().outputFormat(), tarncodecs::PixelYUV422P);
    codec->setOutputFormat(tarncodecs::PixelYUV420P);  // not offered: stays 4:2:2
    EXPECT_EQ(codec->backend().outputFormat(), tarncodecs::PixelYUV422P);

    // The codec opens the back end here: isInitialized turns true only after this first decode.
    auto frames = codec->decode(unitOfFixture("yuv444_61x31.jp2"));
    EXPECT_TRUE(backend->isInitialized());
    ASSERT_EQ(frames.size(), 1u);
    // The 61 x 31 image gives 62 x 32, both sizes rounded up to even.
    EXPECT_EQ(frames[0]->width(), 62u);
    EXPECT_EQ(frames[0]->height(), 32u);
    EXPECT_EQ(codec->supportedOutputFormats(), std::vector<tarncodecs::DecodedPixelFormat>{tarncodecs::PixelYUV422P});
}

// A stand-in library: opens can be made to fail, calls are counted, the rest goes to the real library.
namespace fake {
// When not AJ2K_OK, init returns this value instead of calling aj2k_initjp2; reuseResult does the
// same for aj2k_reuseimgmemory.
std::atomic<int> initResult{AJ2K_OK};
std::atomic<int> reuseResult{AJ2K_OK};
std::atomic<int> deinitCalls{0};
std::atomic<int> threadsAsked{0};
// -1 means the reuse call never happened; otherwise it holds the decoder's enable argument.
std::atomic<int> reuseAsked{-1};
std::atomic<bool> mutexHeldDuringOpen{false};

bool mutexHeld()
{
    // Probed from another thread: try_lock by the holder's own thread would be undefined.
    return std::async(std::launch::async, [] {
               // The call blocks until this probe thread finishes, so the answer describes the
               // lock at that moment.
               auto& mutex = tarncodecs::_private::jpeg2000HandleMutex();
               if (!mutex.try_lock())
                   return true;
               mutex.unlock();
               return false;
           }).get();
}

int init(aj2k_context** handle, int version)
{
    // Recorded before the open, so the test can check that the decoder holds the process-wide
    // mutex around aj2k_initjp2.
    mutexHeldDuringOpen = mutexHeld();
    if (initResult != AJ2K_OK)
        return initResult;
    return aj2k_initjp2(handle, version);
}
int reuse(aj2k_context* handle, int enable)
{
    reuseAsked = enable;
    return reuseResult != AJ2K_OK ? int(reuseResult) : aj2k_reuseimgmemory(handle, enable);
}
int threads(aj2k_context* handle, int count)
{
    threadsAsked = count;
    return aj2k_setmaxthreads(handle, count);
}
int deinit(aj2k_context* handle)
{
    ++deinitCalls;
    return aj2k_deinitjp2(handle);
}
void reset()
{
    initResult = AJ2K_OK;
    reuseResult = AJ2K_OK;
    deinitCalls = 0;
    threadsAsked = 0;
    reuseAsked = -1;
    mutexHeldDuringOpen = false;
}
// Aggregate order follows Jpeg2000Library's fields; the two decode entries are the library
// functions themselves, uncounted.
const Jpeg2000Library library{init, reuse, threads, aj2k_jp2memgetdims, aj2k_jp2memtoraw_splanes, deinit};
}  // namespace fake

bool mutexIsFree()
{
    return !fake::mutexHeld();
}

// Opens a decoder on another thread. When that has not finished after ten seconds (the mutex stayed
// locked), the thread is left blocked and the answer is false: the test fails instead of hanging.
bool anotherDecoderOpens()
{
    // Shared ownership keeps the promise alive when the detached thread outlives this function
    // after a timeout.
    auto opened = std::make_shared<std::promise<bool>>();
    std::future<bool> result = opened->get_future();
    std::thread([opened] {
        Jpeg2000Decoder decoder(tarncodecs::JPEG2000, 0);
        opened->set_value(decoder.init());
    }).detach();
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        return false;
    return result.get();
}

TEST(Jpeg2000Decoder, OpensWithMemoryReuseAndFourThreadsAndClosesOnce)
{
    fake::reset();
    {
        Jpeg2000Decoder decoder(tarncodecs::JPEG2000, 0, fake::library);
        ASSERT_TRUE(decoder.init());
        // The open must happen under the mutex, enable memory reuse with 1 and ask for kMaxThreads
        // threads.
        EXPECT_TRUE(fake::mutexHeldDuringOpen);
        EXPECT_EQ(fake::reuseAsked, 1);
        EXPECT_EQ(fake::threadsAsked, Jpeg2000Decoder::kMaxThreads);
        EXPECT_TRUE(decoder.init());  // already open: no second handle
        EXPECT_TRUE(decodeOne(decoder, unitOfFixture("rgb24_61x31.jp2")));
        EXPECT_EQ(fake::deinitCalls, 0);
    }
    // Leaving the scope closes the handle exactly once and leaves the mutex unlocked.
    EXPECT_EQ(fake::deinitCalls, 1);
    EXPECT_TRUE(mutexIsFree());
}

TEST(Jpeg2000Decoder, FailedInitLeavesTheMutexFreeForAnotherDecoder)
{
    struct Case {
        int initResult, reuseResult, closes;
    };
    // A refused memory setting leaves an opened handle behind: it is closed at once.
    for (const Case& c : {Case{AJ2K_ERR_MEMORY, AJ2K_OK, 0}, Case{AJ2K_OK, AJ2K_ERR_ARGUMENT, 1}}) {
        fake::reset();
        // In the first case the open itself fails, so no handle exists and nothing is closed; in
        // the second the open succeeds and reuse fails, so exactly one close is expected.
        fake::initResult = c.initResult;
        fake::reuseResult = c.reuseResult;
        {
            Jpeg2000Decoder failing(tarncodecs::JPEG2000, 0, fake::library);
            EXPECT_FALSE(failing.init());
            EXPECT_FALSE(failing.isInitialized());
            EXPECT_TRUE(mutexIsFree());
            EXPECT_TRUE(failing.decode(unitOfFixture("rgb24_61x31.jp2")).empty());

            // A decoder opening on another thread shows that the failed init released the mutex.
            EXPECT_TRUE(anotherDecoderOpens()) << "mutex left locked";
        }
        EXPECT_EQ(fake::deinitCalls, c.closes);  // the destructor of a closed decoder closes nothing
    }
}

TEST(Jpeg2000Decoder, DecodersOnSeveralThreadsOpenDecodeAndClose)
{
    const std::vector<std::string> files = {"yuv420_641x481.j2k", "rgb24_61x31.jp2", "gray16_61x31.jp2",
                                            "yuv444_61x31.jp2"};
    // Digests are taken first, one decoder at a time at reduction 1; the threads must then
    // reproduce them exactly.
    std::vector<std::string> expected;
    for (const auto& file : files) {
        Jpeg2000Decoder decoder(tarncodecs::JPEG2000, 1);
        ASSERT_TRUE(decoder.init());
        auto frame = decodeOne(decoder, unitOfFixture(file));
        ASSERT_TRUE(frame);
        expected.push_back(frameDigest(*frame));
    }

    constexpr int kThreads = 4;
    constexpr int kRounds = 6;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // Each thread starts at a different file, so with 4 threads and 4 files every
                // round decodes all four at once; thread 3 in round 2 takes (3 + 2) % 4 = 1,
                // rgb24_61x31.jp2.
                const size_t index = size_t(t + round) % files.size();
                Jpeg2000Decoder decoder(tarncodecs::JPEG2000, 1);
                // A failed open counts as a mismatch, so an init that fails under contention shows
                // up in the result.
                if (!decoder.init()) {
                    ++mismatches;
                    continue;
                }
                auto frame = decodeOne(decoder, unitOfFixture(files[index]));
                if (!frame || frameDigest(*frame) != expected[index])
                    ++mismatches;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, 0);
    // Once every thread has joined and every decoder is destroyed, nothing may still hold the
    // mutex.
    EXPECT_TRUE(mutexIsFree());
}

}  // namespace
