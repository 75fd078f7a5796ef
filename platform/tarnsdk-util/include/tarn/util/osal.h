#pragma once

#include <cstdarg>
#include <cstddef>

#include <tarn/util/export.h>

namespace osal {

/// C99 vsnprintf on every platform: writes at most size - 1 characters plus a terminator and returns
/// the length the whole message needs (without terminator), or a negative value on a format error.
TARN_UTIL_EXPORT int vsnprintf_c99(char* buffer, size_t size, const char* format, va_list args);

}  // namespace osal
