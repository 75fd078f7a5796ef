#pragma once

// Records every item the library logs while alive, with debug and trace logging switched on; restores the
// default sink and both switches afterwards. Items may come from any thread.

#include <mutex>
#include <string>
#include <vector>

#include <tarn/util/log.h>

namespace tarn::test {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    /// Every item so far, in order.
    std::vector<tlog::LogItem> items() const;
    /// The messages of one level (of every module), in order.
    std::vector<std::string> messages(tlog::LogLevel level) const;
    /// Whether a message of that level contains `text`.
    bool contains(tlog::LogLevel level, const std::string& text) const;
    /// Whether a message equal to `message` was logged (by `function` when that is not empty).
    bool logged(const std::string& message, const std::string& function = std::string()) const;

private:
    mutable std::mutex m_mutex;
    std::vector<tlog::LogItem> m_items;
    bool m_debugBefore;
    bool m_traceBefore;
};

}  // namespace tarn::test
