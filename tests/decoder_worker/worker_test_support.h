#pragma once

// Shared pieces of the DecoderWorker tests: sample images and a log capture.

#include <mutex>
#include <string>
#include <vector>

#include <QByteArray>

#include <tarn/util/image.h>
#include <tarn/util/log.h>

namespace workertest {

/// The units of the committed baseline H.264 clip (62 x 34, ten pictures, each unit gives its picture
/// at once).
const std::vector<QByteArray>& baselineUnits();

/// An image of the given type and payload with fixed identity: id, stream id 7, channel 5, time 1234,
/// image size 4321, attached data "side-data".
tarn::Image makeImage(unsigned char type, const QByteArray& payload, uint64_t id = 42, unsigned char flags = 0);

/// Turns on debug and trace logging and records every message while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    /// Whether a message equal to `text` was logged (with function `function` when it is not empty).
    bool contains(const std::string& text, const std::string& function = std::string()) const;
    std::vector<std::string> messages() const;

private:
    struct Entry {
        std::string function;
        std::string message;
    };
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    bool m_debugBefore;
    bool m_traceBefore;
};

}  // namespace workertest
