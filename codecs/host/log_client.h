#pragma once

#include <cstdarg>
#include <cstdint>

#include <QByteArray>

#include <tarn/util/log.h>

namespace tarn {

/// The logging front of every logging class (or one static per source file). Formats a printf-style
/// message and hands it to the utility library's LogManager with level, module, function and object.
///
/// Trace and debug calls are dropped before formatting unless the matching global switch
/// (LG_trace_enabled / LG_debug_enabled) is set and the module's bit is in the manager's enabled-module
/// mask; error calls are always made. Thread rules: a client may be used from any thread; it only reads
/// the manager's masks.
class LogClient {
public:
    static constexpr unsigned kDefaultSubmodule = 256;

    explicit LogClient(tlog::Module module);

    void trace(const char* function, const void* object, const char* format, ...) const
        __attribute__((format(printf, 4, 5)));
    void debug(const char* function, const void* object, const char* format, ...) const
        __attribute__((format(printf, 4, 5)));
    void error(const char* function, const void* object, const char* format, ...) const
        __attribute__((format(printf, 4, 5)));
    /// Any level with an explicit submodule.
    void log(tlog::LogLevel level, unsigned submodule, const char* function, const void* object,
             const char* format, ...) const __attribute__((format(printf, 6, 7)));

    /// Whether a call of this level would be made now.
    bool enabled(tlog::LogLevel level) const;

    tlog::Module module() const { return m_module; }
    const QByteArray& moduleName() const { return m_moduleName; }

    /// Formats like vsnprintf into a QByteArray, growing it once when 1024 bytes are not enough.
    /// Exposed for tests; failures are reported on standard error with the "logclient error" texts.
    static QByteArray format(const char* format, va_list args);

private:
    void vlog(tlog::LogLevel level, unsigned submodule, const char* function, const void* object,
              const char* format, va_list args) const;

    QByteArray m_tags;
    tlog::Module m_module;
    QByteArray m_moduleName;
    const uint64_t& m_enabledModules;
    unsigned& m_enabledSubmodules;
};

}  // namespace tarn
