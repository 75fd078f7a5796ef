/*
 * Turns printf-style calls into a QByteArray and hands it to the LogManager singleton, wrapped in
 * a tlog::LogItem with level, module, submodule, function and object. Each public level method
 * runs the same sequence: enabled() decides first, then vlog() formats through format() and logs
 * the item. format() tries a buffer of at least 1024 bytes and, when the message is longer,
 * formats once more into a buffer of the reported length.
 */
#include "codecs/host/log_client.h"

#include <cstdio>

#include <tarn/util/osal.h>

namespace tarn {

LogClient::LogClient(tlog::Module module)
    : m_module(module),
      m_moduleName("Unknown"),
      m_enabledModules(tlog::LogManager::instance()->enabledModules()),
      m_enabledSubmodules(tlog::LogManager::instance()->enabledsubmodules(module))
{
    // The name stays "Unknown" when the manager has no entry for the module.
    if (auto info = tlog::LogManager::instance()->logModule(module))
        m_moduleName = info->name;
}

bool LogClient::enabled(tlog::LogLevel level) const
{
    // The module's bit is tested against m_enabledModules at each call, not once at construction.
    const bool moduleOn = (m_enabledModules & m_module) != 0;
    switch (level) {
    case tlog::LL_trace: return tlog::LG_trace_enabled && moduleOn;
    case tlog::LL_debug: return tlog::LG_debug_enabled && moduleOn;
    default: return true;
    }
}

QByteArray LogClient::format(const char* format, va_list args)
{
    QByteArray message;
    message.reserve(1024);
    // Resizing to the capacity lets the first attempt use the whole allocation, which may exceed
    // 1024 bytes.
    message.resize(message.capacity());

    va_list firstArgs;
    // Each attempt walks its own va_copy of args, because a va_list that has been consumed cannot
    // be walked again.
    va_copy(firstArgs, args);
    int length = osal::vsnprintf_c99(message.data(), static_cast<size_t>(message.size()), format, firstArgs);
    va_end(firstArgs);

    if (length < 0) {
        std::fprintf(stderr, "logclient error: %d\n", length);
        message.clear();
        return message;
    }
    // A C99 vsnprintf returns the full length even when it truncates. For example, a 1500-byte
    // message on a 1024-byte buffer returns 1500, so the buffer grows to 1500 and the second call
    // gets 1501 bytes.
    if (length >= message.size()) {
        // QByteArray keeps one byte past its capacity for the terminator, so a capacity of `length`
        // holds the whole message.
        message.reserve(length);
        message.resize(message.capacity());
        va_list secondArgs;
        va_copy(secondArgs, args);
        const int second = osal::vsnprintf_c99(message.data(), static_cast<size_t>(message.size()) + 1, format,
                                               secondArgs);
        va_end(secondArgs);
        if (second < 0) {
            std::fprintf(stderr, "logclient error2: %d\n", second);
            message.clear();
            return message;
        }
        // If the second call still reports more than fits, the message keeps only the bytes that
        // were written.
        if (second > message.size()) {
            std::fprintf(stderr, "logclient error3: %d\n", second);
            length = message.size();
        } else {
            length = second;
        }
    }
    // Trims the buffer to the message length.
    message.resize(length);
    return message;
}

void LogClient::vlog(tlog::LogLevel level, unsigned submodule, const char* function, const void* object,
                     const char* fmt, va_list args) const
{
    const QByteArray message = format(fmt, args);
    tlog::LogItem item(level, m_module, submodule, m_moduleName.constData(), function, function, object, message,
                       m_tags);
    tlog::LogManager::instance()->log(item);
}

// The enabled check comes before va_start, so dropped calls neither read their arguments nor
// format anything.
#define TARN_LOG_FORWARD(levelValue, submodule)                     \
    do {                                                            \
        if (!enabled(levelValue))                                   \
            return;                                                 \
        va_list args;                                               \
        va_start(args, format);                                     \
        vlog(levelValue, submodule, function, object, format, args); \
        va_end(args);                                               \
    } while (0)

void LogClient::trace(const char* function, const void* object, const char* format, ...) const
{
    // Trace, debug and error use kDefaultSubmodule; log() takes the submodule from its caller.
    TARN_LOG_FORWARD(tlog::LL_trace, kDefaultSubmodule);
}

void LogClient::debug(const char* function, const void* object, const char* format, ...) const
{
    TARN_LOG_FORWARD(tlog::LL_debug, kDefaultSubmodule);
}

void LogClient::error(const char* function, const void* object, const char* format, ...) const
{
    TARN_LOG_FORWARD(tlog::LL_error, kDefaultSubmodule);
}

void LogClient::log(tlog::LogLevel level, unsigned submodule, const char* function, const void* object,
                    const char* format, ...) const
{
    TARN_LOG_FORWARD(level, submodule);
}

#undef TARN_LOG_FORWARD

}  // namespace tarn
