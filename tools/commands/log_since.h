// `log --since TIME`: the moment TIME names, written as the log writes its times
// ("2026-12-19T04:00:00.000Z", UTC with milliseconds), so that events compare as text.
#pragma once

#include <chrono>
#include <string>

#include "sim/result.h"

namespace tools {

// TIME is an age ("30s", "10m", "2h", "1d": that long before `now`) or an ISO date and time:
// "2026-12-19", "2026-12-19T04:00", "2026-12-19 04:00:05", with an optional fraction, in UTC
// when it ends in "Z", else in local time. Anything else is a usage error.
sim::Result<std::string> logTimeSince(
    const std::string& text,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace tools
