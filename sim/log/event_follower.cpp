#include "sim/log/event_follower.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "sim/log/event_log.h"
#include "sim/log/log_place.h"

namespace sim::log {

namespace {

using Clock = std::chrono::steady_clock;
// A follower looks for new lines this often: the log has no writer-side wake-up, and a
// fiftieth of a second is quicker than anyone reads.
constexpr std::chrono::milliseconds kPollInterval{20};

ino_t inodeOf(const std::filesystem::path& file) {
    struct stat info {};
    return ::lstat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

}  // namespace

EventFollower::EventFollower(std::filesystem::path file, bool fromStart) : file_(std::move(file)) {
    if (openCurrent() && !fromStart) {
        // The lines there now are not new; they are counted, within the readers' limit, so
        // that a later note names the right line.
        char chunk[65536];
        std::size_t read = 0;
        for (long n; read < kEventFileReadLimit &&
                     (n = support::readSome(fd_.get(), chunk, sizeof chunk)) > 0;) {
            read += static_cast<std::size_t>(n);
            lineNumber_ += static_cast<std::size_t>(std::count(chunk, chunk + n, '\n'));
        }
        ::lseek(fd_.get(), 0, SEEK_END);
    }
}

bool EventFollower::openCurrent() {
    return openAt(file_);
}

bool EventFollower::openAt(const std::filesystem::path& file) {
    const LogPlace place = logPlaceOf(file);
    auto opened = place.open({.flags = O_RDONLY});
    if (!opened) {
        const std::string& fault = opened.error().message;
        if (!place.missing(opened) && fault != lastFault_) {
            ready_.push_back(unreadableLine(file.filename().string(), 0, fault));
            lastFault_ = fault;
        }
        return false;
    }
    support::FileDescriptor fd = std::move(opened).value();
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return false;
    fd_ = std::move(fd);
    inode_ = info.st_ino;
    fileName_ = file.filename().string();
    lineNumber_ = 0;
    pending_.clear();
    pendingTooLong_ = false;
    lastFault_.clear();
    return true;
}

bool EventFollower::movedAside() const {
    struct stat info {};
    return ::lstat(file_.c_str(), &info) == 0 && info.st_ino != inode_;
}

void EventFollower::takeLine(std::string_view line) {
    ++lineNumber_;
    std::string why;
    if (pendingTooLong_) {
        why = "longer than " + std::to_string(kEventLineLimit) + " bytes";
        pendingTooLong_ = false;
    } else if (std::optional<nlohmann::ordered_json> event = parseEventLine(line, why)) {
        ready_.push_back(std::move(*event));
        return;
    }
    if (!why.empty()) ready_.push_back(unreadableLine(fileName_, lineNumber_, why));
}

bool EventFollower::readAvailable() {
    if (!fd_) return false;
    bool got = false;
    char chunk[8192];
    for (;;) {
        const long n = support::readSome(fd_.get(), chunk, sizeof chunk);
        if (n <= 0) break;
        got = true;
        // Only whole lines leave: a line still being written stays until its end arrives,
        // and of a line past the limit nothing more than the limit is ever held.
        std::string_view data(chunk, static_cast<std::size_t>(n));
        while (!data.empty()) {
            const std::size_t end = data.find('\n');
            const std::string_view piece = data.substr(0, end);
            if (!pendingTooLong_) {
                if (pending_.size() + piece.size() > kEventLineLimit) {
                    pendingTooLong_ = true;
                    pending_.clear();
                } else {
                    pending_.append(piece);
                }
            }
            if (end == std::string_view::npos) break;
            takeLine(pending_);
            pending_.clear();
            data.remove_prefix(end + 1);
        }
    }
    return got;
}

std::optional<nlohmann::ordered_json> EventFollower::next(std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        if (!ready_.empty()) {
            nlohmann::ordered_json event = std::move(ready_.front());
            ready_.pop_front();
            return event;
        }
        if (!fd_) {
            // No log yet: the first event creates it, and every event of it is new.
            openCurrent();
        } else {
            readAvailable();
            // Moved aside: the old file may have taken a line after the read above and before
            // the move, so it is drained once more; the rest of the events are in the new
            // file, from its start.
            if (ready_.empty() && movedAside()) {
                readAvailable();
                // Moved more than once since the last look: the generation before the current
                // one is still on disk, whole; any older one is gone, as the bound wants.
                const std::filesystem::path previous = previousEventLogFile(file_);
                const ino_t followed = inode_;
                if (inodeOf(previous) != followed && openAt(previous)) readAvailable();
                if (openCurrent()) readAvailable();
            }
        }
        if (!ready_.empty()) continue;
        auto now = Clock::now();
        if (now >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::min<Clock::duration>(kPollInterval, deadline - now));
    }
}

}  // namespace sim::log
