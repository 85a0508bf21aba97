// `duskveil boot`: keeps the simulated backboardd running. When backboardd is killed (as
// respring does, through the device's killall), whatever is left of its apps is ended and
// backboardd starts again with the same apps. A backboardd that exits by itself is not
// restarted: status 0 ends boot, any other status is an error that a restart would repeat.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "sim/result.h"

namespace sim {

// The supervisor's name in the process table, as the device's process that restarts its UI.
inline constexpr const char* kSupervisorName = "launchd";

// Boot gives up on a backboardd that ends more than ten times within a window: ten seconds, or
// as many seconds (1 to 3600) as this variable says when it is set for boot (the tests lengthen
// it, so that the restarts of a loaded machine still fall within it).
inline constexpr char kRestartWindowVariable[] = "DUSKVEIL_RESTART_WINDOW_S";
// The window a value of that variable gives: the default for none, an empty text, or anything
// but a whole number of seconds in range.
std::chrono::seconds restartWindowFrom(const char* text);

struct BootOptions {
    std::string program;  // the duskveil binary, run as "<program> backboardd APPS..."
    std::vector<std::string> bundleIds;  // the apps backboardd hosts
    // Called with each backboardd's pid once it has started (for progress lines).
    std::function<void(int pid, int generation)> started;
};

// Runs until SIGTERM/SIGINT/SIGHUP or backboardd's own exit; fails when it cannot start
// backboardd, when backboardd fails or keeps ending. A root that is booted already is refused,
// whether its boot runs in the background or not.
Status runBoot(const BootOptions& options);

}  // namespace sim
