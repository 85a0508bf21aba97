// File-system calls for tests: each call goes to the kernel and is recorded, except the one a
// test chose to fail, which fails with a chosen errno and does nothing.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/file_system_calls.h"

namespace support::testing {

class ScriptedFileCalls : public FileSystemCalls {
  public:
    struct Call {
        std::string kind;  // "open", "write", "fsync", "close", "rename", "unlink"
        std::string path;  // the path, for a descriptor the path it was opened at; rename: from
        std::string to;    // rename only
        int flags = 0;     // open only
        bool failed = false;
    };

    // Fails the call with this index (0 = the first call made through this object).
    std::optional<std::size_t> failCallAt;
    // Fails every call that this predicate picks.
    std::function<bool(const Call&)> failWhen;
    int failWith = EIO;
    // Each write takes at most this many bytes, as a pipe or a full disk may.
    std::size_t largestWrite = std::numeric_limits<std::size_t>::max();

    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    int open(const char* path, int flags, mode_t mode) override {
        Call call{"open", path, "", flags};
        if (refuse(call)) return -1;
        int fd = ::open(path, flags, mode);
        if (fd >= 0) {
            std::lock_guard lock(mutex_);
            paths_[fd] = path;
        }
        return fd;
    }
    ssize_t write(int fd, const void* data, std::size_t size) override {
        if (refuse(Call{"write", pathOf(fd), "", 0})) return -1;
        return ::write(fd, data, std::min(size, largestWrite));
    }
    int fsync(int fd) override {
        if (refuse(Call{"fsync", pathOf(fd), "", 0})) return -1;
        return ::fsync(fd);
    }
    int close(int fd) override {
        std::string path = pathOf(fd);
        {
            std::lock_guard lock(mutex_);
            paths_.erase(fd);
        }
        // A failed close still releases the descriptor, as Linux's does.
        int result = ::close(fd);
        if (refuse(Call{"close", path, "", 0})) return -1;
        return result;
    }
    int rename(const char* from, const char* to) override {
        if (refuse(Call{"rename", from, to, 0})) return -1;
        return ::rename(from, to);
    }
    int unlink(const char* path) override {
        if (refuse(Call{"unlink", path, "", 0})) return -1;
        return ::unlink(path);
    }

  private:
    std::string pathOf(int fd) const {
        std::lock_guard lock(mutex_);
        auto found = paths_.find(fd);
        return found == paths_.end() ? std::string() : found->second;
    }
    // Records the call; true (errno set) when it is to fail.
    bool refuse(Call call) {
        std::lock_guard lock(mutex_);
        call.failed = (failCallAt && *failCallAt == calls_.size()) || (failWhen && failWhen(call));
        calls_.push_back(call);
        if (call.failed) errno = failWith;
        return call.failed;
    }

    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    std::map<int, std::string> paths_;
};

}  // namespace support::testing
