// Live viewer recipe: decoding off the UI thread. A DecoderWorker lives on a QThread of its own; camera
// images are posted to it by queued invocation, and its frames reach the main (UI) thread through a
// queued connection, where a viewer would paint them.

#include <cstdio>
#include <iostream>
#include <memory>

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <tarn/codecs.h>

#include "annexb_access_units.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);  // a viewer has a QApplication; its thread is the UI thread
    if (argc != 2) {
        std::fprintf(stderr, "usage: live-viewer CLIP.h264\n");
        return 2;
    }
    QFile clip(argv[1]);
    if (!clip.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "live-viewer: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<QByteArray> units = example::splitAccessUnits(clip.readAll());

    QThread decodingThread;
    auto worker = std::make_unique<tarn::DecoderWorker>(false);  // software decoding
    worker->moveToThread(&decodingThread);

    // The receiver lives in the UI thread: queued connections run its slots there, with copies of the
    // frames (VideoFrame copies share the picture, no pixels are copied).
    QObject view;
    int framesShown = 0;
    int failures = 0;
    QSize frameSize;
    const auto finishWhenDone = [&] {
        if (framesShown + failures == static_cast<int>(units.size()))
            app.quit();
    };
    QObject::connect(worker.get(), &tarn::DecoderWorker::frameDecoded, &view, [&](const tarn::VideoFrame& frame) {
        ++framesShown;  // a viewer would schedule a repaint with the frame here
        frameSize = QSize(frame.width(), frame.height());
        finishWhenDone();
    }, Qt::QueuedConnection);
    QObject::connect(worker.get(), &tarn::DecoderWorker::error, &view,
                     [&](const tarn::Image& image, const tarn::DecoderError& error) {
        ++failures;
        std::cerr << "image " << image.id() << " not decoded: " << error.toString().toStdString() << "\n";
        finishWhenDone();
    }, Qt::QueuedConnection);

    decodingThread.start();
    // As images arrive from the camera, hand each to the worker's thread; decode runs there, in order.
    for (size_t i = 0; i < units.size(); ++i) {
        tarn::Image image;
        image.setType('h');
        image.setId(i + 1);
        image.setStreamId(1);
        image.setPayload(units[i]);
        QMetaObject::invokeMethod(worker.get(), "decode", Qt::QueuedConnection, Q_ARG(tarn::Image, image));
    }
    QTimer::singleShot(10000, &app, [&] { app.exit(1); });  // never hang a test run
    const int status = units.empty() ? 1 : app.exec();

    decodingThread.quit();
    decodingThread.wait();  // the worker is idle now and may be destroyed from here
    worker.reset();

    std::cout << "received " << framesShown << " of " << units.size() << " frames in the UI thread, "
              << frameSize.width() << "x" << frameSize.height() << ", " << failures << " errors\n";
    return status == 0 && failures == 0 ? 0 : 1;
}
