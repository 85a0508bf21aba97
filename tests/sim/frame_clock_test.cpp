// When a booted app makes its display passes: every frame period while nothing happens, one
// refresh after a settings notification, then at every refresh for a short while (so the
// library's reload, heard a moment apart, lands in one), then slowly again.
#include <gtest/gtest.h>

#include "sim/apps/booted/frame_clock.h"

namespace {

using namespace sim::apps;
using namespace std::chrono_literals;
using Clock = FrameClock::Clock;

const Clock::time_point kStart{};

TEST(FrameClock, PassesComeEveryFramePeriodWhileNothingChanges) {
    FrameClock frames(kStart);
    EXPECT_EQ(frames.due(), kStart + kFramePeriod);
    frames.passed(kStart + kFramePeriod);
    EXPECT_EQ(frames.due(), kStart + 2 * kFramePeriod);
}

TEST(FrameClock, ANotificationBringsAPassAtTheNextRefreshThenRefreshesForAWhile) {
    FrameClock frames(kStart);
    const Clock::time_point heard = kStart + 40ms;
    frames.changed(heard);
    EXPECT_EQ(frames.due(), heard + kRefreshPeriod) << "not the frame period's 250 ms";

    // Every pass within kQuickFor of the notification is followed by one a refresh later;
    // the first after it by one a frame period later.
    Clock::time_point now = frames.due();
    int quickPasses = 0;
    while (now < heard + kQuickFor) {
        frames.passed(now);
        EXPECT_EQ(frames.due(), now + kRefreshPeriod);
        now = frames.due();
        ++quickPasses;
    }
    EXPECT_EQ(quickPasses, static_cast<int>(kQuickFor / kRefreshPeriod));
    frames.passed(now);
    EXPECT_EQ(frames.due(), now + kFramePeriod);
}

TEST(FrameClock, ANotificationNeverPutsOffAPassAlreadyDue) {
    FrameClock frames(kStart);
    frames.passed(kStart);
    // Late in a frame period: the pass due sooner than a refresh away stays where it is.
    const Clock::time_point late = kStart + kFramePeriod - 5ms;
    frames.changed(late);
    EXPECT_EQ(frames.due(), kStart + kFramePeriod);
    // A second notification inside the quick span of the first lengthens it, counted from
    // the second.
    frames.passed(kStart + kFramePeriod);
    const Clock::time_point again = kStart + kFramePeriod + 50ms;
    frames.changed(again);
    EXPECT_EQ(frames.due(), kStart + kFramePeriod + kRefreshPeriod);
    frames.passed(again + kQuickFor - 1ms);
    EXPECT_EQ(frames.due(), again + kQuickFor - 1ms + kRefreshPeriod);
    frames.passed(again + kQuickFor);
    EXPECT_EQ(frames.due(), again + kQuickFor + kFramePeriod);
}

}  // namespace
