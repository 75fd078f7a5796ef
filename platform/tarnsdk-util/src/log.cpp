/*
 * Holds the process-wide log switches and the log manager singleton. LogManager keeps the sink,
 * submodule masks and module descriptions behind one mutex. log() filters by level, copies the
 * sink under the lock and calls it, or falls back to one stderr line when no sink is set.
 */
#include <tarn/util/log.h>

#include <cstdio>

namespace tarn::tlog {

bool LG_debug_enabled = false;
bool LG_trace_enabled = false;

unsigned maxLogLevel()
{
    // LL_error is the highest defined level, so log() drops none of the defined levels.
    return LL_error;
}

LogItem::LogItem(LogLevel level, Module module, unsigned submodule, const char* moduleName, const char* location,
                 const char* function, const void* object, const QByteArray& message, const QByteArray& tags)
    : m_level(level),
      m_module(module),
      m_submodule(submodule),
      m_moduleName(moduleName ? moduleName : ""),
      m_location(location ? location : ""),
      m_function(function ? function : ""),
      m_object(object),
      m_message(message),
      m_tags(tags)
{
}

// Every module bit starts enabled, and the two codec modules are registered with their printable
// names.
LogManager::LogManager() : m_enabledModules(~uint64_t{0})
{
    m_modules[kModuleDecoding] = std::make_shared<LogModuleInfo>(LogModuleInfo{kModuleDecoding, "codecs-decoding"});
    m_modules[kModuleEncoding] = std::make_shared<LogModuleInfo>(LogModuleInfo{kModuleEncoding, "codecs-encoding"});
}

LogManager* LogManager::instance()
{
    static LogManager manager;
    return &manager;
}

void LogManager::log(const LogItem& item)
{
    if (item.level() != LL_error && item.level() > maxLogLevel())
        return;
    // The sink is copied under the lock and run after it is released, so a concurrent setSink
    // cannot destroy it mid-call.
    Sink sink;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        sink = m_sink;
    }
    if (sink)
        sink(item);
    else
        defaultSink(item);
}

void LogManager::setSink(Sink sink)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sink = std::move(sink);
}

unsigned& LogManager::enabledsubmodules(Module module)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_submodules.find(module);
    // An unknown module gets a mask with every submodule bit set; std::map nodes never move, so
    // the returned reference survives later inserts.
    if (it == m_submodules.end())
        it = m_submodules.emplace(module, ~0u).first;
    return it->second;
}

std::shared_ptr<LogModuleInfo> LogManager::logModule(Module module) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_modules.find(module);
    return it == m_modules.end() ? nullptr : it->second;
}

void LogManager::defaultSink(const LogItem& item)
{
    const char* level = "info";
    // A value matching no case, such as a combination of bits, prints as info.
    switch (item.level()) {
    case LL_trace: level = "trace"; break;
    case LL_debug: level = "debug"; break;
    case LL_info: level = "info"; break;
    case LL_warning: level = "warning"; break;
    case LL_error: level = "error"; break;
    }
    std::fprintf(stderr, "[%s] %s %s: %s\n", level, item.moduleName().constData(), item.function().constData(),
                 item.message().constData());
}

}  // namespace tarn::tlog
