#include "sim/settings/settings_app_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/device/device_root.h"

namespace sim {

Result<SettingsAppLock> SettingsAppLock::take() {
    const auto path = device::hostPath(kSettingsAppLockPath);
    if (!path) return failure("the device root has no run folder for the Settings app");
    std::error_code ignored;  // a folder that cannot be made shows in the open below
    std::filesystem::create_directories(path->parent_path(), ignored);
    support::FileDescriptor file(
        ::open(path->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!file)
        return failure(path->string() +
                       ": cannot open the Settings app's lock: " + std::strerror(errno));
    while (::flock(file.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return failure(path->string() +
                           ": cannot lock the Settings app: " + std::strerror(errno));
    }
    return SettingsAppLock(std::move(file));
}

}  // namespace sim
