// One boot per device root: the supervisor holds an advisory lock on "<run folder>/boot.lock"
// for as long as it runs, so a second boot of the same root is refused however it is started
// (background or foreground), and a lock never outlives its process, however that ends.
#pragma once

#include <optional>

namespace sim {

class BootLock {
  public:
    // The lock, or none when another process of the root holds it.
    static std::optional<BootLock> acquire();
    // Whether some process holds it now (the device is booted).
    static bool held();

    BootLock(BootLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    BootLock& operator=(BootLock&&) = delete;
    BootLock(const BootLock&) = delete;
    ~BootLock();

  private:
    explicit BootLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace sim
