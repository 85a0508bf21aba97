#include "sim/log/event_follower.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "sim/log/event_log.h"

namespace sim::log {

namespace {

using Clock = std::chrono::steady_clock;
// A follower looks for new lines this often: the log has no writer-side wake-up, and a
// fiftieth of a second is quicker than anyone reads.
constexpr std::chrono::milliseconds kPollInterval{20};

ino_t inodeOf(const std::filesystem::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

}  // namespace

EventFollower::EventFollower(std::filesystem::path file, bool fromStart) : file_(std::move(file)) {
    if (openCurrent() && !fromStart) ::lseek(fd_.get(), 0, SEEK_END);
}

bool EventFollower::openCurrent() {
    return openAt(file_);
}

bool EventFollower::openAt(const std::filesystem::path& file) {
    support::FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0) return false;
    fd_ = std::move(fd);
    inode_ = info.st_ino;
    pending_.clear();
    return true;
}

bool EventFollower::movedAside() const {
    struct stat info {};
    return ::stat(file_.c_str(), &info) == 0 && info.st_ino != inode_;
}

bool EventFollower::readAvailable() {
    if (!fd_) return false;
    bool got = false;
    char chunk[8192];
    for (;;) {
        const long n = support::readSome(fd_.get(), chunk, sizeof chunk);
        if (n <= 0) break;
        pending_.append(chunk, static_cast<std::size_t>(n));
        got = true;
    }
    // Only whole lines leave: a line still being written stays until its end arrives.
    std::size_t end = pending_.rfind('\n');
    if (end != std::string::npos) {
        lines_.append(pending_, 0, end + 1);
        pending_.erase(0, end + 1);
    }
    return got;
}

std::optional<nlohmann::ordered_json> EventFollower::next(std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        while (!lines_.empty()) {
            std::size_t end = lines_.find('\n');
            std::string line = lines_.substr(0, end);
            lines_.erase(0, end + 1);
            auto event = nlohmann::ordered_json::parse(line, nullptr, false);
            if (event.is_object()) return event;
        }
        if (!fd_) {
            // No log yet: the first event creates it, and every event of it is new.
            openCurrent();
        } else {
            readAvailable();
            // Moved aside: the old file may have taken a line after the read above and before
            // the move, so it is drained once more; the rest of the events are in the new
            // file, from its start.
            if (lines_.empty() && movedAside()) {
                readAvailable();
                // Moved more than once since the last look: the generation before the current
                // one is still on disk, whole; any older one is gone, as the bound wants.
                const std::filesystem::path previous = previousEventLogFile(file_);
                const ino_t followed = inode_;
                if (inodeOf(previous) != followed && openAt(previous)) readAvailable();
                if (openCurrent()) readAvailable();
            }
        }
        if (!lines_.empty()) continue;
        auto now = Clock::now();
        if (now >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::min<Clock::duration>(kPollInterval, deadline - now));
    }
}

}  // namespace sim::log
