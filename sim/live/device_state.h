// The state of the current device root, read from its process table and its boot lock:
// booted or not, the supervisor's and backboardd's pids, every installed app with its pid
// and uptime when it runs.
#pragma once

#include <sys/types.h>

#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/device/simulated_apps.h"

namespace sim::live {

struct AppProcessState {
    SimulatedApp app;
    std::optional<pid_t> pid;
    double uptimeSeconds = 0;
};

struct DeviceState {
    bool booted = false;
    std::optional<pid_t> supervisor;
    std::optional<pid_t> backboardd;
    double backboarddUptimeSeconds = 0;
    std::vector<AppProcessState> apps;  // every installed app

    nlohmann::ordered_json toJson() const;
};

DeviceState deviceState();

// Seconds since the process started; none when it is gone.
std::optional<double> processUptime(pid_t pid);

// Every live process recorded in the root's process table, each name's pids.
std::vector<pid_t> rootProcesses();

}  // namespace sim::live
