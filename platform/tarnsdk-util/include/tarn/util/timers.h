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
    /// Restarts the measurement from now.
    void start();
    /// Nanoseconds since the last start().
    int64_t elapsedNSecs() const;

private:
    std::chrono::steady_clock::time_point m_start;
};

/// Rendering timestamps a host may record per frame. The codec library only carries one per frame.
class TARN_UTIL_EXPORT RenderingTimings {
public:
    int64_t receivedNSecs = 0;  ///< when the image arrived (host's clock, nanoseconds)
    int64_t decodedNSecs = 0;   ///< when its frame was decoded
    int64_t renderedNSecs = 0;  ///< when the frame was shown
};

}  // namespace tarn
