#include "sim/apps/booted/frame_clock.h"

#include <algorithm>

namespace sim::apps {

void FrameClock::passed(Clock::time_point now) {
    due_ = now + (now < quickUntil_ ? kRefreshPeriod : kFramePeriod);
}

void FrameClock::changed(Clock::time_point now) {
    quickUntil_ = now + kQuickFor;
    // Never later than a pass already due: a notification only brings the next pass nearer.
    due_ = std::min(due_, now + kRefreshPeriod);
}

}  // namespace sim::apps
