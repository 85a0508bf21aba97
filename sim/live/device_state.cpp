/*
 * Builds a snapshot of the device by joining the boot lock, the process table under the run folder
 * and the list of installed apps, then turns it into JSON. Processes are looked up by name, and
 * their uptimes come from the kernel's clock ticks. The sources are read one after another with no
 * lock taken here, so a process may start or end between two reads and the parts may disagree
 * slightly.
 */
#include "sim/live/device_state.h"

#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include "platform/device/device_root.h"
#include "sim/backboardd/boot_lock.h"
#include "sim/backboardd/boot_supervisor.h"
#include "sim/device/process_table.h"
#include "support/read_file.h"

namespace sim::live {

namespace {

std::filesystem::path runFolder() {
    return *device::hostPath(device::kRunFolder);
}

std::optional<pid_t> firstProcess(std::string_view name) {
    std::vector<pid_t> pids = findProcesses(runFolder(), name);
    if (pids.empty()) return std::nullopt;
    return pids.front();
}

double machineUptime() {
    std::ifstream in("/proc/uptime");
    double seconds = 0;
    in >> seconds;
    return seconds;
}

}  // namespace

std::optional<double> processUptime(pid_t pid) {
    std::optional<unsigned long long> start = processStartTime(pid);
    if (!start) return std::nullopt;
    // The start time is in clock ticks since the machine came up, the same origin as /proc/uptime.
    // At 100 ticks a second, a start of 250000 is 2500 s, and a machine uptime of 2502.68 s gives
    // 2.68 s.
    double started = static_cast<double>(*start) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    // An unreadable /proc/uptime counts as 0, which would make the difference negative; the floor
    // turns that into 0.
    return std::max(0.0, machineUptime() - started);
}

DeviceState deviceState() {
    DeviceState state;
    state.booted = BootLock::held();
    state.supervisor = firstProcess(kSupervisorName);
    state.backboardd = firstProcess("backboardd");
    if (state.backboardd)
        state.backboarddUptimeSeconds = processUptime(*state.backboardd).value_or(0);
    for (SimulatedApp& app : installedApps()) {
        AppProcessState entry{std::move(app), std::nullopt, 0};
        // The name is read from the entry because the app has just been moved into it.
        entry.pid = firstProcess(entry.app.name);
        // A process that ended since its pid was found keeps that pid here, with an uptime of 0.
        if (entry.pid) entry.uptimeSeconds = processUptime(*entry.pid).value_or(0);
        state.apps.push_back(std::move(entry));
    }
    return state;
}

std::vector<pid_t> rootProcesses() {
    return recordedProcesses(runFolder());
}

namespace {

// Times in JSON are seconds to the millisecond: /proc's clock ticks give a uptime such as
// 2.6800000000000637 otherwise, digits no reader wants.
double toMilliseconds(double seconds) {
    return std::round(seconds * 1000.0) / 1000.0;
}

}  // namespace

nlohmann::ordered_json DeviceState::toJson() const {
    using json = nlohmann::ordered_json;
    auto pidOrNull = [](const std::optional<pid_t>& pid) {
        return pid ? json(*pid) : json(nullptr);
    };
    json appList = json::array();
    for (const AppProcessState& entry : apps) {
        json item = {{"name", entry.app.name},
                     {"bundleId", entry.app.bundleId},
                     {"pid", pidOrNull(entry.pid)}};
        // The uptime key is left out for an app that does not run, while its pid key stays, as
        // null.
        if (entry.pid) item["uptimeSeconds"] = toMilliseconds(entry.uptimeSeconds);
        appList.push_back(std::move(item));
    }
    json out = {{"root", device::root().string()},
                {"booted", booted},
                {"launchd", pidOrNull(supervisor)},
                {"backboardd", pidOrNull(backboardd)}};
    if (backboardd) out["backboarddUptimeSeconds"] = toMilliseconds(backboarddUptimeSeconds);
    out["apps"] = std::move(appList);
    return out;
}

}  // namespace sim::live
