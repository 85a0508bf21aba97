#include "sim/settings/settings_app_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/device/device_root.h"
#include "sim/settings/settings_host.h"

namespace sim {

SettingsAppLock::SettingsAppLock() {
    const auto path = device::hostPath(kSettingsAppLockPath);
    if (!path) throw SettingsError("the device root has no run folder for the Settings app");
    std::error_code ignored;  // a folder that cannot be made shows in the open below
    std::filesystem::create_directories(path->parent_path(), ignored);
    file_.reset(::open(path->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!file_) {
        throw SettingsError(path->string() +
                            ": cannot open the Settings app's lock: " + std::strerror(errno));
    }
    while (::flock(file_.get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            throw SettingsError(path->string() +
                                ": cannot lock the Settings app: " + std::strerror(errno));
        }
    }
}

}  // namespace sim
