#include "jpeg2000_memory/allocation_counter.h"

#include <atomic>
#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TARN_SANITIZER_ALLOCATOR 1
#endif
#if __has_feature(thread_sanitizer)
#define TARN_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARN_SANITIZER_ALLOCATOR 1
#endif
#if defined(__SANITIZE_THREAD__)
#define TARN_THREAD_SANITIZER 1
#endif

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

#if defined(TARN_SANITIZER_ALLOCATOR)
// The sanitizer runtimes' allocator interface (declared here: GCC ships no header for it).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                               void (*onFree)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* pointer);
}
#else
#include <malloc.h>
#endif

namespace {

std::atomic<int64_t> inUse{0};
std::atomic<int64_t> highest{0};

void allocated(int64_t bytes)
{
    const int64_t now = inUse.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    int64_t seen = highest.load(std::memory_order_relaxed);
    while (now > seen && !highest.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
}

void released(int64_t bytes)
{
    inUse.fetch_sub(bytes, std::memory_order_relaxed);
}

}  // namespace

#if defined(TARN_SANITIZER_ALLOCATOR)

// The sanitizer's allocator tells about every allocation and release through its hooks.
namespace {

void onMalloc(const volatile void*, size_t size)
{
    allocated(static_cast<int64_t>(size));
}

void onFree(const volatile void* pointer)
{
    released(static_cast<int64_t>(__sanitizer_get_allocated_size(pointer)));
}

[[maybe_unused]] const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;

}  // namespace

#else

// A plain build: this executable's malloc family stands in front of glibc's for every library of the
// process (hence exported despite the hidden default) and counts each block's usable size as glibc
// reports it.
#define TARN_EXPORTED __attribute__((visibility("default")))
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace {

void* counted(void* pointer)
{
    if (pointer)
        allocated(static_cast<int64_t>(malloc_usable_size(pointer)));
    return pointer;
}

void uncount(void* pointer)
{
    if (pointer)
        released(static_cast<int64_t>(malloc_usable_size(pointer)));
}

}  // namespace

extern "C" {

TARN_EXPORTED void* malloc(size_t size)
{
    return counted(__libc_malloc(size));
}

TARN_EXPORTED void* calloc(size_t count, size_t size)
{
    return counted(__libc_calloc(count, size));
}

TARN_EXPORTED void* realloc(void* pointer, size_t size)
{
    const int64_t old = pointer ? static_cast<int64_t>(malloc_usable_size(pointer)) : 0;
    void* moved = __libc_realloc(pointer, size);
    if (moved || size == 0) {
        released(old);
        counted(moved);
    }
    return moved;
}

TARN_EXPORTED void free(void* pointer)
{
    uncount(pointer);
    __libc_free(pointer);
}

TARN_EXPORTED void* memalign(size_t alignment, size_t size)
{
    return counted(__libc_memalign(alignment, size));
}

TARN_EXPORTED void* aligned_alloc(size_t alignment, size_t size)
{
    return memalign(alignment, size);
}

TARN_EXPORTED int posix_memalign(void** result, size_t alignment, size_t size)
{
    void* pointer = memalign(alignment, size);
    if (!pointer)
        return 12;  // ENOMEM
    *result = pointer;
    return 0;
}
}  // extern "C"

#endif

namespace tarn::test {

void AllocationCounter::resetPeak()
{
    highest.store(inUse.load());
}

int64_t AllocationCounter::current()
{
    return inUse.load();
}

int64_t AllocationCounter::peak()
{
    return highest.load();
}

bool AllocationCounter::seesEveryAllocation()
{
#if defined(TARN_THREAD_SANITIZER)
    return false;
#elif defined(RUNNING_ON_VALGRIND)
    // Valgrind puts its own allocator in place of this executable's malloc.
    return !RUNNING_ON_VALGRIND;
#else
    return true;
#endif
}

}  // namespace tarn::test

