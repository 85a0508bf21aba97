#include "sim/backboardd/boot_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <filesystem>

#include "platform/device/device_root.h"

namespace sim {

namespace {

support::FileDescriptor openLockFile() {
    auto run = device::hostPath(device::kRunFolder);
    if (!run) return support::FileDescriptor();
    std::error_code ignored;
    std::filesystem::create_directories(*run, ignored);
    return support::FileDescriptor(
        ::open((*run / "boot.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
}

}  // namespace

std::optional<BootLock> BootLock::acquire() {
    support::FileDescriptor fd = openLockFile();
    if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return std::nullopt;
    return BootLock(std::move(fd));
}

bool BootLock::held() {
    support::FileDescriptor fd = openLockFile();
    if (!fd) return false;
    // Closing the descriptor at the end releases a lock this call took.
    return ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0;
}

}  // namespace sim
