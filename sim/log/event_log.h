// The device's event log: one line of JSON per event of the root (an app started or ended,
// Duskveil active or inert in an app, settings reloaded, a map's look changed, a URL opened, a
// respring), newest last, in one file under the device's log folder.
//
// Every process of the root appends to it. A line is one write(2) to a file opened with
// O_APPEND, so lines of several processes never interleave. The file is bounded: an append
// that would take it past kEventLogLimit first moves it aside to "<file>.1" (replacing the one
// before), under an advisory lock, so the log keeps between one and two limits of history.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/result.h"

namespace sim::log {

inline constexpr std::string_view kEventLogPath = "/var/mobile/Library/Logs/Duskveil/events.log";
inline constexpr std::uintmax_t kEventLogLimit = 512 * 1024;
// The device's system log, beside it and bounded the same way: the lines its processes log
// (NSLog), one JSON object each ({"time", "event": "log", "process", "pid", "message"}).
inline constexpr std::string_view kSystemLogPath = "/var/mobile/Library/Logs/Duskveil/system.log";
inline constexpr std::uintmax_t kSystemLogLimit = 512 * 1024;

// The kinds of events, as they appear in the "event" member.
namespace kind {
inline constexpr std::string_view kAppStarted = "app-started";
inline constexpr std::string_view kAppEnded = "app-ended";
inline constexpr std::string_view kDuskveil = "duskveil";
inline constexpr std::string_view kSettingsReloaded = "settings-reloaded";
inline constexpr std::string_view kLookChanged = "look-changed";
inline constexpr std::string_view kUrlOpened = "url-opened";
inline constexpr std::string_view kRespring = "respring";
inline constexpr std::string_view kBackboardd = "backboardd";
// Not an event: a line of the log a reader could not take, in its place (see below).
inline constexpr std::string_view kUnreadableLine = "unreadable-line";
inline constexpr std::string_view kLog = "log";  // a line of the system log
}  // namespace kind

// What a reader takes of one line: at most this many bytes, nested at most this deep. The
// events written here are far inside both; a line past either (put there by hand, or by a
// process that went wrong) is shown as a note {"event": "unreadable-line", "file": NAME,
// "line": N, "why": ...} instead, so that no reader parses, holds or prints it, and none
// recurses as deep as a line is nested.
inline constexpr std::size_t kEventLineLimit = 64 * 1024;
inline constexpr std::size_t kEventDepthLimit = 16;
// A reader reads at most this much of one generation of the log (the writer keeps each
// within kEventLogLimit and one line); past it, a note says the rest was not read.
inline constexpr std::size_t kEventFileReadLimit = 2 * 512 * 1024;

// The event a line holds; none for a line that is no JSON object (a torn line of a process
// killed mid-write: skipped) or, with `why` set, one past a reader's limits.
std::optional<nlohmann::ordered_json> parseEventLine(std::string_view line, std::string& why);
// The note shown for line `number` (from 1) of the file named `file` that a reader cannot take.
nlohmann::ordered_json unreadableLine(const std::string& file, std::size_t number,
                                      const std::string& why);

// The host path of the current root's log, and of the generation before it.
std::filesystem::path eventLogFile();
std::filesystem::path previousEventLogFile(const std::filesystem::path& file);
// The host path of the current root's system log.
std::filesystem::path systemLogFile();
// Appends one logged line of `process` (this process's pid) to the current root's system log.
Status appendSystemLogLine(std::string_view process, const std::string& message);

// Appends {"time": ..., "event": kind, ...fields} to the current root's log; a failure says
// why the line could not be written. A caller that carries on without its line (a log is
// never worth failing for) discards the answer where it calls.
Status appendEvent(std::string_view kind, const nlohmann::ordered_json& fields);
// The same into a given file, with a given limit (for tests of the bound).
Status appendEventTo(const std::filesystem::path& file, std::uintmax_t limit, std::string_view kind,
                     const nlohmann::ordered_json& fields);

// Every event kept, oldest first: the previous generation, then the current one. Lines that are
// not JSON objects (a torn line of a process killed mid-write) are skipped; lines past the
// limits above are notes. Each file is opened without following a link and read only when it
// is a regular file (a FIFO or a device there gives a note, never a wait or an endless read).
std::vector<nlohmann::ordered_json> readEvents(const std::filesystem::path& file);

}  // namespace sim::log
