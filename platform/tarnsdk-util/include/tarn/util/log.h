#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include <QByteArray>

#include <tarn/util/export.h>

namespace tarn::tlog {

/// Severity of a log item; one bit each, higher values are more severe.
enum LogLevel : unsigned {
    LL_trace = 1,
    LL_debug = 2,
    LL_info = 4,
    LL_warning = 8,
    LL_error = 16,
};

/// A module is one bit of the enabled-module mask.
using Module = uint64_t;
constexpr Module kModuleDecoding = 16;
constexpr Module kModuleEncoding = 32;

/// Whether debug and trace calls are made at all (checked by the callers before formatting).
TARN_UTIL_EXPORT extern bool LG_debug_enabled;
TARN_UTIL_EXPORT extern bool LG_trace_enabled;
/// The highest level value that is delivered (errors are always delivered).
TARN_UTIL_EXPORT unsigned maxLogLevel();

/// A tagged argument of a log call; kind 1 is text.
struct TARN_UTIL_EXPORT Arg {
    /// A text argument; null is taken as the empty text.
    explicit Arg(const char* text) : kind(1), text(text ? text : "") {}
    int kind;        ///< 1: text
    QByteArray text; ///< a copy of the text
};

/// One log message with where it came from. Plain value: the texts are copied in, `object` is only an
/// identity (never dereferenced).
class TARN_UTIL_EXPORT LogItem {
public:
    /// Copies the texts (null pointers give empty texts).
    LogItem(LogLevel level, Module module, unsigned submodule, const char* moduleName, const char* location,
            const char* function, const void* object, const QByteArray& message, const QByteArray& tags);

    LogLevel level() const { return m_level; }                      ///< severity
    Module module() const { return m_module; }                      ///< module bit (16 decoding, 32 encoding)
    unsigned submodule() const { return m_submodule; }              ///< submodule bit within the module
    const QByteArray& moduleName() const { return m_moduleName; }   ///< e.g. "codecs-decoding"
    const QByteArray& location() const { return m_location; }       ///< source file and line
    const QByteArray& function() const { return m_function; }       ///< qualified function name
    const void* object() const { return m_object; }                 ///< the logging object, identity only
    const QByteArray& message() const { return m_message; }         ///< the formatted message
    const QByteArray& tags() const { return m_tags; }               ///< free tags of the caller

private:
    LogLevel m_level;
    Module m_module;
    unsigned m_submodule;
    QByteArray m_moduleName;
    QByteArray m_location;
    QByteArray m_function;
    const void* m_object;
    QByteArray m_message;
    QByteArray m_tags;
};

/// What the manager knows of a module.
struct TARN_UTIL_EXPORT LogModuleInfo {
    Module module = 0;  ///< module bit
    QByteArray name;    ///< printable name
};

/// The process-wide log manager. Delivers items to one sink; thread-safe.
class TARN_UTIL_EXPORT LogManager {
public:
    /// Receives every delivered item, on the logging thread, outside the manager's lock: it may be
    /// called from several threads at once and must not block for long.
    using Sink = std::function<void(const LogItem&)>;

    /// The single manager, created on first use and never destroyed before exit. Not owned by the caller.
    static LogManager* instance();

    /// Hands the item to the sink. Items above maxLogLevel() other than errors are dropped.
    void log(const LogItem& item);
    /// Replaces the sink; an empty function restores the default (one line per item on stderr).
    void setSink(Sink sink);

    /// The mask of enabled modules (one bit per module number). Log clients keep a reference to it.
    const uint64_t& enabledModules() const { return m_enabledModules; }
    /// Replaces the mask (all modules are enabled at start). Set it before logging threads start: the
    /// write is not synchronised with readers.
    void setEnabledModules(uint64_t mask) { m_enabledModules = mask; }

    /// The submodule mask of a module (created on first use, all enabled).
    unsigned& enabledsubmodules(Module module);
    /// The module's description, or null when the module is unknown. 16 is "codecs-decoding",
    /// 32 "codecs-encoding".
    std::shared_ptr<LogModuleInfo> logModule(Module module) const;

private:
    LogManager();
    static void defaultSink(const LogItem& item);

    mutable std::mutex m_mutex;
    Sink m_sink;
    uint64_t m_enabledModules;
    std::map<Module, unsigned> m_submodules;
    std::map<Module, std::shared_ptr<LogModuleInfo>> m_modules;
};

}  // namespace tarn::tlog
