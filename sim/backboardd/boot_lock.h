// One boot per device root: the supervisor holds an advisory lock on "<run folder>/boot.lock"
// for as long as it runs, so a second boot of the same root is refused however it is started
// (background or foreground), and a lock never outlives its process, however that ends.
//
// A background boot writes its boot log and starts the supervisor before the supervisor can
// take that lock; so it first takes "<run folder>/boot-start.lock" and keeps it until the
// device is up or the boot has failed. Two background boots at once: the second finds that
// lock held and says the device is already booted, having written nothing.
//
// Both lock files are the device user's alone (support::claimLockFile).
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "sim/result.h"
#include "support/file_descriptor.h"

namespace sim {

inline constexpr std::string_view kBootLockName = "boot.lock";
inline constexpr std::string_view kBootStartLockName = "boot-start.lock";

class BootLock {
  public:
    // The lock; none when another process of the root holds it; an Error when the lock file
    // cannot be used (a link, another user's).
    static Result<std::optional<BootLock>> acquire();
    // Whether some process holds it now (the device is booted); false when the lock file
    // cannot be used, which acquire() reports.
    static bool held();

  private:
    explicit BootLock(support::FileDescriptor fd) : fd_(std::move(fd)) {}
    support::FileDescriptor fd_;  // holds the lock while open
};

class BootStartLock {
  public:
    // As BootLock::acquire, for the start of a background boot.
    static Result<std::optional<BootStartLock>> acquire();

  private:
    explicit BootStartLock(support::FileDescriptor fd) : fd_(std::move(fd)) {}
    support::FileDescriptor fd_;
};

}  // namespace sim
