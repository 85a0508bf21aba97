#include "platform/foundation/NSLog.h"

#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>

namespace foundation {

struct LogCapture::State {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

namespace {

// The captures alive in this process. Never destroyed, so a line logged while the process
// exits still finds a valid (possibly empty) list.
struct Captures {
    std::mutex mutex;
    std::vector<LogCapture::State*> live;
};

Captures& captures() {
    static auto* instance = new Captures;
    return *instance;
}

// Where lines go besides the captures; never destroyed, as the captures.
struct Destinations {
    std::mutex mutex;
    std::function<void(const std::string&)> systemLog;  // none: the host's syslog
    std::atomic<bool> toStderr{true};
};

Destinations& destinations() {
    static auto* instance = new Destinations;
    return *instance;
}

// One write per line, so lines logged by different threads never interleave on stderr.
void writeToStderr(const std::string& line) {
    std::string withEnd = line + "\n";
    const char* data = withEnd.data();
    std::size_t left = withEnd.size();
    while (left > 0) {
        ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written <= 0) return;  // a closed stderr loses the line; syslog still has it
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

}  // namespace

void logLine(const std::string& line) {
    Destinations& to = destinations();
    {
        std::lock_guard lock(to.mutex);
        if (to.systemLog)
            to.systemLog(line);
        else
            ::syslog(LOG_NOTICE, "%s", line.c_str());
    }
    if (to.toStderr.load(std::memory_order_relaxed)) writeToStderr(line);
    Captures& all = captures();
    std::lock_guard lock(all.mutex);
    for (LogCapture::State* capture : all.live) {
        std::lock_guard own(capture->mutex);
        capture->lines.push_back(line);
    }
}

void setSystemLog(std::function<void(const std::string&)> append) {
    Destinations& to = destinations();
    std::lock_guard lock(to.mutex);
    to.systemLog = std::move(append);
}

void setLogToStderr(bool on) {
    destinations().toStderr.store(on, std::memory_order_relaxed);
}

LogCapture::LogCapture() : state_(std::make_unique<State>()) {
    Captures& all = captures();
    std::lock_guard lock(all.mutex);
    all.live.push_back(state_.get());
}

LogCapture::~LogCapture() {
    Captures& all = captures();
    std::lock_guard lock(all.mutex);
    std::erase(all.live, state_.get());
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(state_->mutex);
    return state_->lines;
}

}  // namespace foundation
