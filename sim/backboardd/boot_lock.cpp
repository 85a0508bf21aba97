#include "sim/backboardd/boot_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/device/device_root.h"
#include "support/lock_file.h"

namespace sim {

namespace {

// A lock file of the run folder, opened beneath the root (no link followed), made 0600 and
// this user's (support::claimLockFile).
Result<support::FileDescriptor> openRunLock(std::string_view name) {
    const std::string devicePath = std::string(device::kRunFolder) + "/" + std::string(name);
    Result<support::FileDescriptor> fd = device::openOnDevice(
        devicePath, {.flags = O_RDWR | O_CREAT, .mode = 0600, .makeFolders = true});
    if (!fd) return fd;
    if (Status claimed = support::claimLockFile(fd->get(), *device::hostPath(devicePath)); !claimed)
        return std::move(claimed).error();
    return fd;
}

// The lock of `name` taken without waiting: the descriptor, none when another process holds it.
Result<std::optional<support::FileDescriptor>> lockNow(std::string_view name) {
    Result<support::FileDescriptor> fd = openRunLock(name);
    if (!fd) return std::move(fd).error();
    while (::flock(fd->get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return std::optional<support::FileDescriptor>();
        if (errno != EINTR)
            return failure("cannot lock " + std::string(name) + ": " + std::strerror(errno));
    }
    return std::optional<support::FileDescriptor>(std::move(*fd));
}

}  // namespace

Result<std::optional<BootLock>> BootLock::acquire() {
    Result<std::optional<support::FileDescriptor>> fd = lockNow(kBootLockName);
    if (!fd) return std::move(fd).error();
    if (!*fd) return std::optional<BootLock>();
    return std::optional<BootLock>(BootLock(std::move(**fd)));
}

bool BootLock::held() {
    // Closing the descriptor at the end releases a lock this call took. A lock file that
    // cannot be used is held by no boot (and a boot says why it cannot take it).
    Result<std::optional<support::FileDescriptor>> fd = lockNow(kBootLockName);
    return fd && !*fd;
}

Result<std::optional<BootStartLock>> BootStartLock::acquire() {
    Result<std::optional<support::FileDescriptor>> fd = lockNow(kBootStartLockName);
    if (!fd) return std::move(fd).error();
    if (!*fd) return std::optional<BootStartLock>();
    return std::optional<BootStartLock>(BootStartLock(std::move(**fd)));
}

}  // namespace sim
