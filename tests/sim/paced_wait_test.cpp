// The wait of a boot for each of its apps: a look that answers "no" at once is looked at no
// more than once an interval, so the wait sleeps between looks instead of spinning a
// processor; a look that sees it, or the boot ending, ends the wait at once.
#include "sim/live/paced_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using sim::live::PacedWaitEnd;

// Looks that answer at once; `seenAt` (1-based) is the look that sees it, 0 for none.
struct Looks {
    int seenAt = 0;
    std::vector<Clock::time_point> starts;
    std::vector<std::chrono::milliseconds> budgets;
    bool operator()(std::chrono::milliseconds budget) {
        starts.push_back(Clock::now());
        budgets.push_back(budget);
        return seenAt > 0 && static_cast<int>(starts.size()) == seenAt;
    }
};

TEST(PacedWait, ALookThatAnswersAtOnceIsLookedAtOnceAnIntervalAtMost) {
    constexpr auto kInterval = 50ms;
    constexpr auto kWait = 500ms;
    Looks looks;
    const Clock::time_point started = Clock::now();
    const PacedWaitEnd end =
        sim::live::waitPaced([] { return false; }, std::ref(looks), started + kWait, kInterval);
    EXPECT_EQ(end, PacedWaitEnd::TimedOut);
    EXPECT_GE(Clock::now() - started, kWait) << "the wait lasted until its deadline";
    // A loop without the sleep looks many thousands of times in half a second; a loaded
    // machine only makes the sleeps longer, so fewer looks, never more.
    ASSERT_GE(looks.starts.size(), 2u) << "it looked again after a look said no";
    EXPECT_LE(looks.starts.size(), static_cast<std::size_t>(kWait / kInterval) + 1);
    Clock::duration closest = Clock::duration::max();
    for (std::size_t i = 1; i < looks.starts.size(); ++i)
        closest = std::min(closest, looks.starts[i] - looks.starts[i - 1]);
    EXPECT_GE(closest, kInterval) << "two looks came closer than an interval";
    EXPECT_EQ(std::count(looks.budgets.begin(), looks.budgets.end(), kInterval),
              static_cast<std::ptrdiff_t>(looks.budgets.size()))
        << "a look may spend one interval";
}

TEST(PacedWait, EndsAtTheLookThatSeesItOrWhenStopped) {
    struct Case {
        const char* what;
        int seenAt;     // the look that sees it (0: none)
        int stopAfter;  // `stopped` answers true once this many looks were made (-1: never)
        PacedWaitEnd end;
        std::size_t looks;
    };
    const Case cases[] = {
        {"seen at the first look", 1, -1, PacedWaitEnd::Seen, 1},
        {"seen at the third look", 3, -1, PacedWaitEnd::Seen, 3},
        {"stopped before any look", 0, 0, PacedWaitEnd::Stopped, 0},
        {"stopped after two looks", 0, 2, PacedWaitEnd::Stopped, 2},
        {"stopped before the look that would see it", 3, 2, PacedWaitEnd::Stopped, 2},
    };
    for (const Case& c : cases) {
        Looks looks;
        looks.seenAt = c.seenAt;
        const auto stopped = [&] {
            return c.stopAfter >= 0 && static_cast<int>(looks.starts.size()) >= c.stopAfter;
        };
        const PacedWaitEnd end =
            sim::live::waitPaced(stopped, std::ref(looks), Clock::now() + 60s, 10ms);
        EXPECT_EQ(end, c.end) << c.what;
        EXPECT_EQ(looks.starts.size(), c.looks) << c.what;
    }
}

}  // namespace
