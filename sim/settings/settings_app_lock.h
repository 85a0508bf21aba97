// The device has one Settings app, whose actions run one after another on its main thread.
// The simulated device keeps that promise across processes: every `duskveil settings` process
// (and anything else that drives the page) holds this device-wide lock around each panel
// action, so one action's read, change and write of the preference file never interleaves
// with another's.
#pragma once

#include <string_view>

#include "support/file_descriptor.h"

namespace sim {

// Under the root's run folder; an flock on it, taken and given back with each action.
inline constexpr std::string_view kSettingsAppLockPath = "/var/run/duskveil/settings-app.lock";

class SettingsAppLock {
  public:
    // Waits until no other action of the device's Settings app runs. Throws SettingsError when
    // the lock file cannot be made or locked.
    SettingsAppLock();
    // Released with the descriptor.
    SettingsAppLock(const SettingsAppLock&) = delete;
    SettingsAppLock& operator=(const SettingsAppLock&) = delete;

  private:
    support::FileDescriptor file_;
};

}  // namespace sim
