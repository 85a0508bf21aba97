#include "sim/log/event_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/device/device_root.h"
#include "sim/log/log_place.h"
#include "support/file_descriptor.h"

namespace sim::log {

namespace {

using json = nlohmann::ordered_json;

// UTC with milliseconds, as log tools print it: 2026-12-18T21:40:05.123Z.
std::string timestampNow() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(millis));
    return text;
}

// One write(2): with O_APPEND the kernel keeps the line whole among other processes' lines.
// One write(2), so that the line lands whole among the lines of other processes.
Status writeOnce(int fd, const std::string& text, const std::filesystem::path& file) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written == static_cast<ssize_t>(text.size())) return {};
    if (written < 0) return failure("cannot write " + file.string() + ": " + std::strerror(errno));
    return failure("cannot write " + file.string() + ": only part of a line was written");
}

}  // namespace

std::filesystem::path eventLogFile() {
    auto path = device::hostPath(kEventLogPath);
    return path ? *path : device::root() / "events.log";
}

std::filesystem::path previousEventLogFile(const std::filesystem::path& file) {
    return file.string() + ".1";
}

std::optional<json> parseEventLine(std::string_view line, std::string& why) {
    why.clear();
    if (line.size() > kEventLineLimit) {
        why = "longer than " + std::to_string(kEventLineLimit) + " bytes";
        return std::nullopt;
    }
    // The depth, counted without recursion before anything parses the line.
    std::size_t depth = 0;
    bool inString = false, escaped = false;
    for (char c : line) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kEventDepthLimit) {
                why = "nested deeper than " + std::to_string(kEventDepthLimit) + " levels";
                return std::nullopt;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    json event = json::parse(line, nullptr, /*allow_exceptions=*/false);
    if (!event.is_object()) return std::nullopt;
    return event;
}

json unreadableLine(const std::string& file, std::size_t number, const std::string& why) {
    json note = {{"event", kind::kUnreadableLine}, {"file", file}};
    if (number > 0) note["line"] = number;
    note["why"] = why;
    return note;
}

Status appendEventTo(const std::filesystem::path& file, std::uintmax_t limit, std::string_view kind,
                     const json& fields) {
    json event = {{"time", timestampNow()}, {"event", kind}};
    if (fields.is_object()) event.update(fields);
    std::string line = event.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";

    // The log's folder and files are reached beneath the root, no link followed, and written
    // only when they are regular files: a FIFO put there would hang every process that logs,
    // a link would take the events elsewhere.
    const LogPlace place = logPlaceOf(file);
    auto dir = place.openFolder(true);
    if (!dir) return failure("cannot open the log's folder: " + dir.error().message);
    // The lock file serialises the size check and the move aside between processes; appends
    // that need no move still hold it, so no append lands in a file being moved.
    auto lock = place.openIn(dir->get(), place.name + ".lock", {.flags = O_RDWR | O_CREAT});
    if (!lock) return failure("cannot open the log's lock: " + lock.error().message);
    while (::flock(lock->get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return failure("cannot lock " + file.string() + ": " + std::strerror(errno));
    }
    const support::BeneathOpen appending{.flags = O_WRONLY | O_CREAT | O_APPEND};
    auto out = place.openIn(dir->get(), place.name, appending);
    if (!out) return failure("cannot open the log: " + out.error().message);
    struct stat info {};
    if (::fstat(out->get(), &info) == 0 &&
        static_cast<std::uintmax_t>(info.st_size) + line.size() > limit) {
        const std::string previous = place.name + ".1";
        if (::renameat(dir->get(), place.name.c_str(), dir->get(), previous.c_str()) == 0) {
            out = place.openIn(dir->get(), place.name, appending);
            if (!out) return failure("cannot open the log: " + out.error().message);
        }
    }
    return writeOnce(out->get(), line, file);
}

std::filesystem::path systemLogFile() {
    auto path = device::hostPath(kSystemLogPath);
    return path ? *path : device::root() / "system.log";
}

Status appendSystemLogLine(std::string_view process, const std::string& message) {
    return appendEventTo(systemLogFile(), kSystemLogLimit, kind::kLog,
                         {{"process", process}, {"pid", ::getpid()}, {"message", message}});
}

Status appendEvent(std::string_view kind, const json& fields) {
    return appendEventTo(eventLogFile(), kEventLogLimit, kind, fields);
}

namespace {

// The events and notes of one generation of the log, read within kEventFileReadLimit.
void readGeneration(const std::filesystem::path& file, std::vector<json>& events) {
    const LogPlace place = logPlaceOf(file);
    const std::string name = file.filename().string();
    auto opened = place.open({.flags = O_RDONLY});
    if (!opened) {
        if (!place.missing(opened))
            events.push_back(unreadableLine(name, 0, opened.error().message));
        return;
    }
    const int fd = opened->get();
    std::optional<std::string> text = support::readAtMost(fd, kEventFileReadLimit + 1);
    if (!text) {
        events.push_back(
            unreadableLine(name, 0, std::string("cannot read it: ") + std::strerror(errno)));
        return;
    }
    const bool cut = text->size() > kEventFileReadLimit;
    if (cut) text->resize(kEventFileReadLimit);
    std::string_view rest = *text;
    std::string why;
    for (std::size_t number = 1; !rest.empty(); ++number) {
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos && cut) break;  // the line the limit cut
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (std::optional<json> event = parseEventLine(line, why))
            events.push_back(std::move(*event));
        else if (!why.empty())
            events.push_back(unreadableLine(name, number, why));
    }
    if (cut)
        events.push_back(unreadableLine(name, 0,
                                        "larger than " + std::to_string(kEventFileReadLimit) +
                                            " bytes; the rest was not read"));
}

}  // namespace

std::vector<json> readEvents(const std::filesystem::path& file) {
    std::vector<json> events;
    readGeneration(previousEventLogFile(file), events);
    readGeneration(file, events);
    return events;
}

}  // namespace sim::log
