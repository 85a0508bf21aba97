// One boot per device root: the supervisor holds an advisory lock on "<run folder>/boot.lock"
// for as long as it runs, so a second boot of the same root is refused however it is started
// (background or foreground), and a lock never outlives its process, however that ends.
#pragma once

#include <optional>
#include <utility>

#include "support/file_descriptor.h"

namespace sim {

class BootLock {
  public:
    // The lock, or none when another process of the root holds it.
    static std::optional<BootLock> acquire();
    // Whether some process holds it now (the device is booted).
    static bool held();

  private:
    explicit BootLock(support::FileDescriptor fd) : fd_(std::move(fd)) {}
    support::FileDescriptor fd_;  // holds the lock while open
};

}  // namespace sim
