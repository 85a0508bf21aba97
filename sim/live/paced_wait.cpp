/*
 * Runs a polling loop on the steady clock that tests the deadline only after a look, so a deadline
 * already past still gets one look unless the wait is stopped first.
 */
#include "sim/live/paced_wait.h"

#include <algorithm>
#include <thread>

namespace sim::live {

PacedWaitEnd waitPaced(const std::function<bool()>& stopped,
                       const std::function<bool(std::chrono::milliseconds)>& look,
                       std::chrono::steady_clock::time_point deadline,
                       std::chrono::milliseconds interval) {
    using Clock = std::chrono::steady_clock;
    for (;;) {
        if (stopped()) return PacedWaitEnd::Stopped;
        const Clock::time_point looked = Clock::now();
        if (look(interval)) return PacedWaitEnd::Seen;
        // The interval counts from the start of the look: at 100 ms, a look that took 30 ms is
        // followed by a 70 ms sleep, cut short at the deadline.
        std::this_thread::sleep_until(std::min(looked + interval, deadline));
        if (Clock::now() >= deadline) return PacedWaitEnd::TimedOut;
    }
}

}  // namespace sim::live
