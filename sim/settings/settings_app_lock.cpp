/*
 * Opens the lock file, creating it and its folders where needed, and blocks until no other holder
 * is left. The returned object owns the descriptor, and the lock lasts as long as that does. An
 * flock belongs to the open file, so a thread that already holds one must not call this again: it
 * would wait for itself.
 */
#include "sim/settings/settings_app_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/device/device_root.h"
#include "support/lock_file.h"

namespace sim {

Result<SettingsAppLock> SettingsAppLock::take() {
    const auto path = device::hostPath(kSettingsAppLockPath);
    if (!path) return failure("the device root has no run folder for the Settings app");
    Result<support::FileDescriptor> opened = device::openOnDevice(
        kSettingsAppLockPath, {.flags = O_RDWR | O_CREAT, .mode = 0600, .makeFolders = true});
    if (!opened) return failure("cannot open the Settings app's lock: " + opened.error().message);
    support::FileDescriptor file = std::move(opened).value();
    if (Status claimed = support::claimLockFile(file.get(), *path); !claimed)
        return std::move(claimed).error();
    // A signal can interrupt the wait with EINTR, which is no failure, so the wait starts again.
    while (::flock(file.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return failure(path->string() +
                           ": cannot lock the Settings app: " + std::strerror(errno));
    }
    return SettingsAppLock(std::move(file));
}

}  // namespace sim
