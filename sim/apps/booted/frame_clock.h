// When a booted app's next display pass is due. A screen is redrawn at its next refresh after
// something on it changed, and an app's screen is looked at least every kFramePeriod even when
// nothing did: so the pass after a settings notification comes one refresh (kRefreshPeriod)
// after it, and the passes after that come at every refresh for kQuickFor, so that the
// library's reload, heard on a socket of its own a moment before or after the app's, lands in
// one of them. Then the passes slow to kFramePeriod again.
#pragma once

#include <chrono>

namespace sim::apps {

inline constexpr std::chrono::milliseconds kFramePeriod{250};
inline constexpr std::chrono::milliseconds kRefreshPeriod{16};
inline constexpr std::chrono::milliseconds kQuickFor{100};

class FrameClock {
  public:
    using Clock = std::chrono::steady_clock;

    explicit FrameClock(Clock::time_point start) : due_(start + kFramePeriod) {}

    // A pass was made at `now`.
    void passed(Clock::time_point now);
    // Something on the screen may have changed at `now` (the settings notification).
    void changed(Clock::time_point now);
    Clock::time_point due() const { return due_; }

  private:
    Clock::time_point due_;
    Clock::time_point quickUntil_{};
};

}  // namespace sim::apps
