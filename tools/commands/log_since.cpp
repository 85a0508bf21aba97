/*
 * Reads TIME with two patterns that must match the whole text, first an age and then a calendar
 * time, and gives both results to one formatter. The text that comes back is what printHistory
 * compares with each event's time by plain string order, so its layout decides which events are
 * kept. Text that fits neither pattern, or names a day that does not exist, ends in the same usage
 * error.
 */
#include "tools/commands/log_since.h"

#include <cstdio>
#include <ctime>
#include <regex>

namespace tools {

namespace {

using std::chrono::system_clock;

std::string logTime(system_clock::time_point at) {
    using namespace std::chrono;
    // Splits the moment into whole seconds, which gmtime_r can take, and the milliseconds left
    // over: 1500 gives second 1 and ".500".
    const auto millis = duration_cast<milliseconds>(at.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[96];
    // Zero padding keeps the fields at fixed widths; without it "9" would sort after "10" and text
    // order would no longer be time order.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(millis % 1000));
    return text;
}

sim::Error notATime(const std::string& text) {
    return sim::usageError("--since \"" + text +
                           "\" is no time: write an age (30s, 10m, 2h, 1d) or an ISO time "
                           "(2026-12-19T04:00:00Z)");
}

}  // namespace

sim::Result<std::string> logTimeSince(const std::string& text, system_clock::time_point now) {
    static const std::regex age(R"(([0-9]{1,9})([smhd]))");
    static const std::regex iso(
        R"(([0-9]{4})-([0-9]{2})-([0-9]{2})(?:[T ]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:\.([0-9]{1,9}))?)?)?(Z?))");
    std::smatch parts;
    if (std::regex_match(text, parts, age)) {
        const long long count = std::stoll(parts[1]);
        const char unit = parts[2].str()[0];
        const long long perUnit = unit == 's' ? 1 : unit == 'm' ? 60 : unit == 'h' ? 3600 : 86400;
        // "2h" gives 2 * 3600, so the start lies 7200 seconds before now.
        return logTime(now - std::chrono::seconds(count * perUnit));
    }
    if (!std::regex_match(text, parts, iso)) return notATime(text);
    std::tm moment{};
    moment.tm_year = std::stoi(parts[1]) - 1900;
    moment.tm_mon = std::stoi(parts[2]) - 1;
    moment.tm_mday = std::stoi(parts[3]);
    moment.tm_hour = parts[4].matched ? std::stoi(parts[4]) : 0;
    moment.tm_min = parts[5].matched ? std::stoi(parts[5]) : 0;
    moment.tm_sec = parts[6].matched ? std::stoi(parts[6]) : 0;
    if (moment.tm_mon > 11 || moment.tm_mday < 1 || moment.tm_mday > 31 || moment.tm_hour > 23 ||
        moment.tm_min > 59 || moment.tm_sec > 60)
        return notATime(text);
    // Kept because the conversion below rewrites the fields: February 30 passes the range checks,
    // becomes March 1 or 2, and is caught by the changed day.
    const int day = moment.tm_mday;
    // -1 lets mktime work out whether summer time holds at that local date; 0 would read summer
    // times as standard time.
    moment.tm_isdst = -1;
    // The last group takes part in every match, even when empty, so its length tells whether a "Z"
    // was written.
    const std::time_t seconds = parts[8].length() > 0 ? timegm(&moment) : std::mktime(&moment);
    if (seconds == static_cast<std::time_t>(-1) || moment.tm_mday != day) return notATime(text);
    long long millis = 0;
    // Pads or cuts the fraction to three digits: "5" becomes "500", and "123456" becomes "123",
    // cut rather than rounded.
    if (parts[7].matched) millis = std::stoll((parts[7].str() + "00").substr(0, 3));
    return logTime(system_clock::from_time_t(seconds) + std::chrono::milliseconds(millis));
}

}  // namespace tools
