// `log --since TIME`: ages and ISO times, written as the log writes its times.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "tools/commands/log_since.h"

namespace {

using std::chrono::system_clock;

// 2026-12-19T04:30:15.250Z
system_clock::time_point fixedNow() {
    // Zeroed first, so the fields not set below hold no garbage. Years count from 1900 and months
    // from 0, so 11 is December.
    std::tm at{};
    at.tm_year = 2026 - 1900;
    at.tm_mon = 11;
    at.tm_mday = 19;
    at.tm_hour = 4;
    at.tm_min = 30;
    at.tm_sec = 15;
    // timegm reads the fields as UTC whatever the machine's zone. A time_t is taken in whole
    // seconds, so the 250 ms are added afterwards.
    return system_clock::from_time_t(timegm(&at)) + std::chrono::milliseconds(250);
}

TEST(LogSince, AgesAndUtcTimesBecomeTheLogsOwnTimes) {
    struct Case {
        const char* typed;
        const char* time;
    };
    // An age is taken off the given now and keeps its milliseconds: 04:30:15.250 less 30s is
    // 04:29:45.250. A written time ignores now; its missing parts become zero, and its fraction
    // comes out as three digits, .5 as .500.
    const Case cases[] = {
        {"30s", "2026-12-19T04:29:45.250Z"},
        {"10m", "2026-12-19T04:20:15.250Z"},
        {"2h", "2026-12-19T02:30:15.250Z"},
        {"1d", "2026-12-18T04:30:15.250Z"},
        {"0s", "2026-12-19T04:30:15.250Z"},
        {"2026-12-19T04:00:00Z", "2026-12-19T04:00:00.000Z"},
        {"2026-12-19T04:00Z", "2026-12-19T04:00:00.000Z"},
        {"2026-12-19 04:00:05.5Z", "2026-12-19T04:00:05.500Z"},
        {"2026-12-19T04:00:05.123456Z", "2026-12-19T04:00:05.123Z"},
        {"2026-12-19Z", "2026-12-19T00:00:00.000Z"},
        {"2024-02-29T12:00:00Z", "2024-02-29T12:00:00.000Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto time = tools::logTimeSince(c.typed, fixedNow());
        ASSERT_TRUE(time) << time.error().message;
        EXPECT_EQ(*time, c.time);
    }
}

TEST(LogSince, ATimeWithoutAZoneIsLocalTime) {
    ::setenv("TZ", "UTC+2", 1);  // two hours behind UTC
    ::tzset();
    // Local 04:00 in this zone is 06:00 UTC. The zone is unset again before the assertions, so a
    // failing ASSERT cannot leave it behind for later tests.
    const auto time = tools::logTimeSince("2026-12-19T04:00:00", fixedNow());
    ::unsetenv("TZ");
    ::tzset();
    ASSERT_TRUE(time) << time.error().message;
    EXPECT_EQ(*time, "2026-12-19T06:00:00.000Z");
}

TEST(LogSince, AnythingElseIsAUsageError) {
    // An age needs a whole number directly followed by a known unit. Dates out of range are
    // refused instead of rolled over, so February 30 does not become March 2, and a numeric offset
    // is not accepted in place of Z.
    for (const char* typed :
         {"", "10", "m", "10 m", "-5m", "10y", "yesterday", "2026-13-01Z", "2026-02-30Z",
          "2026-12-19T25:00Z", "2026-12-19T04:61Z", "2026-12-19T04:00:00+02:00"}) {
        SCOPED_TRACE(typed);
        const auto time = tools::logTimeSince(typed, fixedNow());
        ASSERT_FALSE(time);
        EXPECT_EQ(time.error().kind, sim::Error::Kind::Usage);
        EXPECT_NE(time.error().message.find("is no time"), std::string::npos);
    }
}

}  // namespace
