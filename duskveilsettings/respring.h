// Restarting the device's user interface: killall ends backboardd with signal 9, and the
// system brings the interface back (the Settings app included).
#pragma once

namespace duskveilsettings {

inline constexpr char kKillallPath[] = "/usr/bin/killall";

// Starts the device's killall with exactly "killall", "-9", "backboardd" and no environment,
// then blocks until that child has ended. Its status is not examined; when it cannot be
// started nothing is waited for. Nothing is reported.
void restartUserInterface();

}  // namespace duskveilsettings
