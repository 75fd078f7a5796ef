/*
 * Injects exceptions into DecoderWorker::decode through the worker fault hook. For each exception
 * kind it checks what is left behind: the return value, the frames and error signals emitted, the
 * DecoderError code and the logged line. throwingHook throws only at frame index 0 of the chosen
 * stage. HookGuard installs the hook for one decode and removes it when its scope ends, so the
 * recovery decode that follows runs without faults.
 */
#include <tarn/decoder_worker.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <string>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "codecs/decoding/decoder_worker_fault_hook.h"
#include "common/log_capture.h"
#include "tests/decoder_worker/worker_test_support.h"

namespace {

using tarn::DecoderError;
using tarn::DecoderWorker;
using tarn::VideoFrame;
using tarn::decoding::WorkerStage;
using workertest::makeImage;

enum class Throw { BadAlloc, StdException, NonStandard };

// What the installed hook throws and where; read by a captureless function (the hook is a plain pointer).
std::atomic<WorkerStage> faultStage{WorkerStage::Decoding};
std::atomic<Throw> faultKind{Throw::BadAlloc};

void throwingHook(WorkerStage stage, std::size_t frameIndex)
{
    // Any other stage, or any later frame index, passes without throwing.
    if (stage != faultStage.load() || frameIndex != 0)
        return;
    switch (faultKind.load()) {
    case Throw::BadAlloc: throw std::bad_alloc();
    case Throw::StdException: throw std::runtime_error("injected failure");
    // An int derives from no exception class. The table expects code 4 and the "unknown exception"
    // message for it.
    case Throw::NonStandard: throw 17;
    }
}

class HookGuard {
public:
    HookGuard(WorkerStage stage, Throw kind)
    {
        // Both values are set before the hook is installed, so the hook never sees the stage or
        // kind of a previous row.
        faultStage = stage;
        faultKind = kind;
        tarn::decoding::setWorkerFaultHook(&throwingHook);
    }
    // Removing the hook in the destructor means that even a failed check inside the scope leaves
    // no hook behind for later decodes.
    ~HookGuard() { tarn::decoding::setWorkerFaultHook(nullptr); }
};

// The log is matched word for word, including the run of spaces. The channel and timestamp come
// from the image that makeImage builds.
const std::string kBadAllocMessage = "std::bad_alloc caught, decoding failed for channel = 5 frame timestamp=1234,"
                                     "             probably due to insuficient memory";
const std::string kUnknownMessage = "unknown exception caught, decoding failed for channel = 5 frame timestamp=1234,"
                                    "             probably due to insuficient memory";

TEST(DecoderWorkerExceptions, EachKindGivesItsCodeAndMessage)
{
    const struct {
        const char* what;
        WorkerStage stage;
        Throw kind;
        int result;
        int framesEmitted;
        // A value of -1 means no error signal is expected. Any other value is the expected
        // DecoderError code.
        int errorCode;  // -1: no error signal
        std::string logged;
    } cases[] = {
        {"bad_alloc while decoding", WorkerStage::Decoding, Throw::BadAlloc, 0, 0, 3, kBadAllocMessage},
        {"bad_alloc while stamping", WorkerStage::Stamping, Throw::BadAlloc, 0, 0, 3, kBadAllocMessage},
        {"std::exception while decoding", WorkerStage::Decoding, Throw::StdException, 0, 0, 1,
         "exception caught: injected failure"},
        // The frame was decoded before the exception: it is still emitted, without its stamps.
        {"std::exception while stamping", WorkerStage::Stamping, Throw::StdException, 1, 1, -1,
         "exception caught: injected failure"},
        {"other type while decoding", WorkerStage::Decoding, Throw::NonStandard, 0, 0, 4, kUnknownMessage},
        {"other type while stamping", WorkerStage::Stamping, Throw::NonStandard, 0, 0, 4, kUnknownMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tarn::test::LogCapture log;
        // Each row gets a new worker, so a decoder left in a bad state by one row cannot affect
        // the next.
        DecoderWorker worker(false);
        QSignalSpy frames(&worker, &DecoderWorker::frameDecoded);
        QSignalSpy errors(&worker, &DecoderWorker::error);
        const tarn::Image image = makeImage('h', workertest::baselineUnits().at(0), 77);
        {
            // The hook is scoped so it is gone before the counts are checked and before the
            // recovery decode.
            HookGuard hook(c.stage, c.kind);
            EXPECT_EQ(worker.decode(image), c.result);
        }
        EXPECT_EQ(frames.count(), c.framesEmitted);
        if (c.errorCode < 0) {
            EXPECT_EQ(errors.count(), 0);
        } else {
            ASSERT_EQ(errors.count(), 1);
            // Signal argument 1 is the DecoderError and argument 0 is the failed image, recognised
            // by its id 77.
            EXPECT_EQ(errors.at(0).at(1).value<DecoderError>().errorId(), static_cast<uint32_t>(c.errorCode));
            EXPECT_EQ(errors.at(0).at(0).value<tarn::Image>().id(), 77u);
        }
        // Only the row with std::exception while stamping emits a frame. That frame must have id
        // 0, stream 0, no attached data and a null image reference, so none of the image's stamps
        // were applied.
        for (const QList<QVariant>& arguments : frames) {
            const VideoFrame frame = arguments.at(0).value<VideoFrame>();
            EXPECT_TRUE(frame.isValid());
            EXPECT_EQ(frame.id(), 0u);
            EXPECT_EQ(frame.streamId(), 0u);
            EXPECT_TRUE(frame.attachedData().isEmpty());
            EXPECT_TRUE(frame.isNullImage());
        }
        // The second argument also requires the message to come from this function.
        EXPECT_TRUE(log.logged(c.logged, "tarn::DecoderWorker::decode")) << c.logged;

        // The worker is still usable afterwards (the key frame again: the first one may never have reached
        // the decoder).
        frames.clear();
        // The new image's id 78 must appear, so stamping works again after the exception.
        EXPECT_EQ(worker.decode(makeImage('h', workertest::baselineUnits().at(0), 78)), 1);
        ASSERT_EQ(frames.count(), 1);
        EXPECT_EQ(frames.at(0).at(0).value<VideoFrame>().id(), 78u);
    }
}

}  // namespace
