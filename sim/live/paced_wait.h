// Waiting for something by looking at it again and again, at most one look every interval.
// A look may answer at once (an app that can never serve says "no" without waiting), so the
// wait sleeps out the rest of each interval itself: a wait never turns into a loop spinning a
// processor for as long as it lasts.
#pragma once

#include <chrono>
#include <functional>

namespace sim::live {

enum class PacedWaitEnd {
    Seen,      // a look saw it
    Stopped,   // `stopped` said so before a look
    TimedOut,  // the deadline passed
};

// Asks `stopped`, then looks (`look` is given the interval as what it may spend), until a
// look sees it, `stopped` answers true or `deadline` passes; one look starts at least
// `interval` after the one before.
PacedWaitEnd waitPaced(const std::function<bool()>& stopped,
                       const std::function<bool(std::chrono::milliseconds)>& look,
                       std::chrono::steady_clock::time_point deadline,
                       std::chrono::milliseconds interval);

}  // namespace sim::live
