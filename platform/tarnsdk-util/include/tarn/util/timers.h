#pragma once

#include <chrono>
#include <cstdint>

#include <tarn/util/export.h>

namespace tarn {

/// Measures time on the monotonic clock. Not started until start() is called; elapsedNSecs() of a
/// timer that was never started counts from its construction.
class TARN_UTIL_EXPORT ElapsedTimer {
public:
    ElapsedTimer();
    void start();
    /// Nanoseconds since the last start().
    int64_t elapsedNSecs() const;

private:
    std::chrono::steady_clock::time_point m_start;
};

/// Rendering timestamps a host may record per frame. The codec library only carries one per frame.
class TARN_UTIL_EXPORT RenderingTimings {
public:
    int64_t receivedNSecs = 0;
    int64_t decodedNSecs = 0;
    int64_t renderedNSecs = 0;
};

}  // namespace tarn
