#include "sim/backboardd/boot_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "platform/device/device_root.h"

namespace sim {

namespace {

int openLockFile() {
    auto run = device::hostPath(device::kRunFolder);
    if (!run) return -1;
    std::error_code ignored;
    std::filesystem::create_directories(*run, ignored);
    return ::open((*run / "boot.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

}  // namespace

std::optional<BootLock> BootLock::acquire() {
    int fd = openLockFile();
    if (fd < 0) return std::nullopt;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return BootLock(fd);
}

bool BootLock::held() {
    int fd = openLockFile();
    if (fd < 0) return false;
    bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);  // closing releases a lock this call took
    return !free;
}

BootLock::~BootLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace sim
