/*
 * Sends every log item to an in-memory list for as long as a LogCapture lives, and saves and
 * restores the debug and trace switches around that. The sink may run on any thread, so the sink
 * and items() both hold m_mutex; messages, contains and logged all filter the copy that items()
 * returns.
 */
#include "common/log_capture.h"

namespace tarn::test {

// The switches are saved in the initialiser list, before the constructor body turns them on.
LogCapture::LogCapture() : m_debugBefore(tlog::LG_debug_enabled), m_traceBefore(tlog::LG_trace_enabled)
{
    tlog::LG_debug_enabled = true;
    tlog::LG_trace_enabled = true;
    tlog::LogManager::instance()->setSink([this](const tlog::LogItem& item) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.push_back(item);
    });
}

LogCapture::~LogCapture()
{
    // The sink captures this, so it is replaced before the members it writes to are destroyed.
    tlog::LogManager::instance()->setSink({});
    tlog::LG_debug_enabled = m_debugBefore;
    tlog::LG_trace_enabled = m_traceBefore;
}

std::vector<tlog::LogItem> LogCapture::items() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_items;
}

std::vector<std::string> LogCapture::messages(tlog::LogLevel level) const
{
    std::vector<std::string> result;
    for (const tlog::LogItem& item : items()) {
        if (item.level() == level)
            result.push_back(item.message().toStdString());
    }
    return result;
}

bool LogCapture::contains(tlog::LogLevel level, const std::string& text) const
{
    for (const std::string& message : messages(level)) {
        if (message.find(text) != std::string::npos)
            return true;
    }
    return false;
}

bool LogCapture::logged(const std::string& message, const std::string& function) const
{
    for (const tlog::LogItem& item : items()) {
        if (item.message().toStdString() == message && (function.empty() || item.function().toStdString() == function))
            return true;
    }
    return false;
}

}  // namespace tarn::test
