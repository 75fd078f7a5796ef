#include <tarn/util/osal.h>

#include <cstdio>

namespace osal {

int vsnprintf_c99(char* buffer, size_t size, const char* format, va_list args)
{
    // glibc's vsnprintf already has C99 semantics (returns the needed length).
    return std::vsnprintf(buffer, size, format, args);
}

}  // namespace osal
