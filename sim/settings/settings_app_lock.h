// The device has one Settings app, whose actions run one after another on its main thread.
// The simulated device keeps that promise across processes: every `duskveil settings` process
// (and anything else that drives the page) holds this device-wide lock around each panel
// action, so one action's read, change and write of the preference file never interleaves
// with another's.
#pragma once

#include <string_view>

#include "sim/result.h"
#include "support/file_descriptor.h"

namespace sim {

// Under the root's run folder; an flock on it, taken and given back with each action.
inline constexpr std::string_view kSettingsAppLockPath = "/var/run/duskveil/settings-app.lock";

class SettingsAppLock {
  public:
    // Waits until no other action of the device's Settings app runs; an error when the lock
    // file cannot be made or locked.
    static Result<SettingsAppLock> take();
    // Released with the descriptor.
    SettingsAppLock(SettingsAppLock&&) noexcept = default;
    SettingsAppLock& operator=(SettingsAppLock&&) noexcept = default;

  private:
    explicit SettingsAppLock(support::FileDescriptor file) : file_(std::move(file)) {}
    support::FileDescriptor file_;
};

}  // namespace sim
