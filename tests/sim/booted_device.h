// A device booted in the background on a fresh temporary root, for tests with real processes.
// Whatever the test does, the guard shuts the root down when it goes: `device shutdown` first,
// then SIGKILL for anything of the root that still runs, so no process outlives its test.
#pragma once

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/device/child_process.h"
#include "sim/device/process_table.h"
#include "sim/live/device_state.h"
#include "tests/sim/temp_root.h"
#include "tests/tools/tool_process.h"

namespace sim::testing {

struct CommandRun {
    int code = -1;       // the exit status; -1 when a signal ended it
    std::string output;  // standard output, then standard error
};

// Runs the duskveil binary with `arguments` on the current root and waits for its end.
inline CommandRun runDuskveil(const std::vector<std::string>& arguments) {
    tools::testing::ToolResult result = tools::testing::runTool(arguments);
    return {result.status, result.out + result.err};
}

// The command's standard output as JSON; null when it failed.
inline nlohmann::json runJson(const std::vector<std::string>& arguments) {
    tools::testing::ToolResult result = tools::testing::runTool(arguments);
    return result.status == 0 ? nlohmann::json::parse(result.out, nullptr, false)
                              : nlohmann::json();
}

using sim::processRuns;  // a zombie no longer runs

using sim::recordedProcesses;

// Shuts the device of `root` down (harmless when it is not booted), then kills whatever of its
// processes is left: every process of the root ends.
inline void shutDownRoot(const std::filesystem::path& root) {
    device::setRoot(root);
    const std::filesystem::path runFolder = root / "var/run/duskveil";
    std::vector<pid_t> before = recordedProcesses(runFolder);
    runDuskveil({"device", "shutdown"});
    for (pid_t pid : recordedProcesses(runFolder)) ::kill(pid, SIGKILL);
    for (pid_t pid : before) {
        if (processRuns(pid)) ::kill(pid, SIGKILL);
    }
}

class BootedDevice {
  public:
    // Lays out a fresh root, switches Duskveil on for `enabledApps` and boots `apps` (none:
    // every installed app). bootRun() tells how the boot went.
    explicit BootedDevice(const std::vector<std::string>& apps,
                          const std::vector<std::string>& enabledApps = {}) {
        for (const std::string& id : enabledApps)
            runDuskveil({"settings", "set", "Settings-" + id, "true"});
        std::vector<std::string> arguments = {"device", "boot"};
        arguments.insert(arguments.end(), apps.begin(), apps.end());
        boot_ = runDuskveil(arguments);
    }
    BootedDevice(const BootedDevice&) = delete;
    BootedDevice& operator=(const BootedDevice&) = delete;
    ~BootedDevice() { shutDown(); }

    const CommandRun& bootRun() const { return boot_; }
    // A command on this device's root (the current root of the process becomes it).
    CommandRun run(const std::vector<std::string>& arguments) const {
        device::setRoot(root_.path());
        return runDuskveil(arguments);
    }
    nlohmann::json json(const std::vector<std::string>& arguments) const {
        device::setRoot(root_.path());
        return runJson(arguments);
    }
    const TempRoot& root() const { return root_; }

    // Shuts the device down now (again harmless): every process of the root ends.
    void shutDown() { shutDownRoot(root_.path()); }

  private:
    TempRoot root_;
    CommandRun boot_;
};

}  // namespace sim::testing
