#include "sim/log/event_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "platform/device/device_root.h"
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
bool writeOnce(int fd, const std::string& text) {
    ssize_t written = ::write(fd, text.data(), text.size());
    return written == static_cast<ssize_t>(text.size());
}

}  // namespace

std::filesystem::path eventLogFile() {
    auto path = device::hostPath(kEventLogPath);
    return path ? *path : device::root() / "events.log";
}

std::filesystem::path previousEventLogFile(const std::filesystem::path& file) {
    return file.string() + ".1";
}

bool appendEventTo(const std::filesystem::path& file, std::uintmax_t limit, std::string_view kind,
                   const json& fields) {
    json event = {{"time", timestampNow()}, {"event", kind}};
    if (fields.is_object()) event.update(fields);
    std::string line = event.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";

    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    // The lock file serialises the size check and the move aside between processes; appends
    // that need no move still hold it, so no append lands in a file being moved.
    support::FileDescriptor lock(
        ::open((file.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.get() < 0) return false;
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR) return false;
    }
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0 &&
        static_cast<std::uintmax_t>(info.st_size) + line.size() > limit) {
        std::filesystem::rename(file, previousEventLogFile(file), ignored);
    }
    support::FileDescriptor out(
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    return out.get() >= 0 && writeOnce(out.get(), line);
}

bool appendEvent(std::string_view kind, const json& fields) {
    return appendEventTo(eventLogFile(), kEventLogLimit, kind, fields);
}

std::vector<json> readEvents(const std::filesystem::path& file) {
    std::vector<json> events;
    for (const std::filesystem::path& generation : {previousEventLogFile(file), file}) {
        std::ifstream in(generation);
        for (std::string line; std::getline(in, line);) {
            json event = json::parse(line, nullptr, /*allow_exceptions=*/false);
            if (event.is_object()) events.push_back(std::move(event));
        }
    }
    return events;
}

}  // namespace sim::log
