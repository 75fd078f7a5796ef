/*
 * Runs a DecoderWorker on a QThread and drives it only through queued invokeMethod calls. On the
 * test thread it checks that every frame and the one error arrive there, in order, and that the
 * frames match a local reference decode. A directly connected lambda counts emissions made away
 * from the main thread. Queued lambdas on a receiver object in the test thread collect the frames
 * and errors. The test pumps events until everything arrives or 20 seconds pass, then stops the
 * thread before deleting the worker.
 */
#include <tarn/decoder_worker.h>

#include <array>
#include <atomic>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <tarn/decoder.h>

#include "common/frame_hashes.h"
#include "tests/decoder_worker/worker_test_support.h"

namespace {

using tarn::DecoderError;
using tarn::DecoderWorker;
using tarn::VideoFrame;

// Decodes on a worker thread through queued calls; frames and errors arrive by queued connections in
// this (the receiver's) thread, intact and in order.
TEST(DecoderWorkerThreads, QueuedFramesArriveIntactInTheReceiversThread)
{
    const std::vector<QByteArray>& units = workertest::baselineUnits();
    ASSERT_FALSE(units.empty());

    // The expected pictures, decoded here with a Decoder of our own.
    std::vector<std::array<std::string, 3>> expected;
    {
        // The reference is decoded before the thread starts, with its own Decoder, so the worker's
        // state plays no part in it.
        Decoder reference;
        ASSERT_TRUE(reference.init('h', 0));
        for (const QByteArray& unit : units) {
            std::vector<uint8_t> bytes(unit.begin(), unit.end());
            std::vector<VideoFrame> frames;
            ASSERT_TRUE(reference.decode(bytes.data(), static_cast<int>(bytes.size()), frames));
            expected.push_back(tarn::test::planeHashes(frames.at(0)));
        }
    }

    QThread thread;
    // The worker has no parent, because moveToThread refuses objects with a parent. The test
    // deletes it itself once the thread has stopped.
    auto* worker = new DecoderWorker(false);
    worker->moveToThread(&thread);
    QObject receiver;  // lives in this thread

    std::vector<VideoFrame> received;
    std::vector<DecoderError> errors;
    std::atomic<int> emittedOffReceiverThread{0};
    bool wrongReceivingThread = false;
    // A direct connection runs in the emitting thread, so this counts emissions made outside the
    // main thread. Every frame is expected to be emitted there.
    QObject::connect(worker, &DecoderWorker::frameDecoded, worker, [&](const VideoFrame&) {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            ++emittedOffReceiverThread;
    }, Qt::DirectConnection);
    // Queued to the receiver, the frame is copied into an event and the lambda runs in the
    // receiver's thread.
    QObject::connect(worker, &DecoderWorker::frameDecoded, &receiver, [&](const VideoFrame& frame) {
        wrongReceivingThread |= QThread::currentThread() != receiver.thread();
        received.push_back(frame);
    }, Qt::QueuedConnection);
    QObject::connect(worker, &DecoderWorker::error, &receiver, [&](const tarn::Image&, const DecoderError& error) {
        wrongReceivingThread |= QThread::currentThread() != receiver.thread();
        errors.push_back(error);
    }, Qt::QueuedConnection);

    thread.start();
    for (size_t i = 0; i < units.size(); ++i) {
        // Queuing a tarn::Image argument needs it registered as a meta type. Image i gets id i +
        // 1.
        ASSERT_TRUE(QMetaObject::invokeMethod(worker, "decode", Qt::QueuedConnection,
                                              Q_ARG(tarn::Image, workertest::makeImage('h', units[i], i + 1))));
    }
    // An empty payload produces the single expected error, and it also marks the end of the run
    // for the wait loop.
    ASSERT_TRUE(QMetaObject::invokeMethod(worker, "decode", Qt::QueuedConnection,
                                          Q_ARG(tarn::Image, workertest::makeImage('h', QByteArray()))));

    QElapsedTimer timer;
    timer.start();
    // Each pass handles queued events for up to 50 ms. The 20-second limit makes a stuck worker
    // fail the asserts below instead of hanging the test.
    while ((received.size() < units.size() || errors.empty()) && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    // The thread is stopped and joined before the worker is deleted, so the worker is never
    // destroyed while its thread may still be running it.
    thread.quit();
    thread.wait();
    delete worker;

    EXPECT_FALSE(wrongReceivingThread);
    // Equal to the number of units, so every frame was emitted on the worker thread.
    EXPECT_EQ(emittedOffReceiverThread.load(), static_cast<int>(units.size()));
    ASSERT_EQ(received.size(), units.size());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].errorId(), 1u);
    for (size_t i = 0; i < received.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(received[i].id(), i + 1);
        EXPECT_EQ(received[i].imageRef().payload(), units[i]);
        EXPECT_EQ(tarn::test::planeHashes(received[i]), expected[i]);
    }
}

}  // namespace
