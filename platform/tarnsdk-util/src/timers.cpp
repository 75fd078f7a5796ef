/*
 * Measures elapsed time on the monotonic steady clock: construction or start() records a moment,
 * and elapsedNSecs() returns the nanoseconds since it.
 */
#include <tarn/util/timers.h>

namespace tarn {

ElapsedTimer::ElapsedTimer() : m_start(std::chrono::steady_clock::now()) {}

void ElapsedTimer::start()
{
    m_start = std::chrono::steady_clock::now();
}

int64_t ElapsedTimer::elapsedNSecs() const
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - m_start).count();
}

}  // namespace tarn
