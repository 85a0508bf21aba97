#include "sim/backboardd/backboardd.h"

#include <sys/prctl.h>

#include <cstdio>
#include <system_error>

#include "platform/device/device_root.h"
#include "sim/backboardd/signal_waiter.h"
#include "sim/device/child_process.h"
#include "sim/device/process_table.h"

namespace sim {

namespace {

struct HostedApp {
    std::string bundleId;
    ChildProcess process;
};

// An app's standard input is a pipe that only backboardd holds open and never writes: the app
// reads the end of it when backboardd is gone and quits. An app busy elsewhere would not read
// it, so the app is also killed the moment backboardd ends, however it ends.
HostedApp startApp(const std::string& program, const std::string& bundleId) {
    SpawnOptions options;
    options.pipeStdin = true;
    options.quietStdout = true;
    options.endsWithParent = true;
    return {bundleId,
            ChildProcess::spawn(program, {"duskveil", "launch", "--booted", bundleId}, options)};
}

void stopApps(std::vector<HostedApp>& apps) {
    for (HostedApp& app : apps) {
        app.process.closeStdin();
        app.process.signal(SIGTERM);
    }
    for (HostedApp& app : apps) {
        if (!app.process.waitFor(std::chrono::seconds(2))) app.process.signal(SIGKILL);
        app.process.wait();
    }
}

}  // namespace

int runBackboardd(const std::string& program, const std::vector<std::string>& bundleIds) {
    SignalWaiter signals;
    ::prctl(PR_SET_NAME, "backboardd", 0, 0, 0);
    auto record = ProcessRecord::create(*device::hostPath(device::kRunFolder), "backboardd");
    if (!record) {
        std::fprintf(stderr, "backboardd: cannot record itself in the device's process table\n");
        return 1;
    }
    std::vector<HostedApp> apps;
    try {
        for (const std::string& id : bundleIds) apps.push_back(startApp(program, id));
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "backboardd: %s\n", e.what());
        stopApps(apps);
        return 1;
    }
    for (;;) {
        SignalWaiter::Event event = signals.wait(std::chrono::seconds(1));
        if (event == SignalWaiter::Event::StopRequested) break;
        for (HostedApp& app : apps) {
            if (app.process.reaped()) continue;
            if (std::optional<ExitStatus> end = app.process.poll()) {
                std::fprintf(stderr, "backboardd: %s %s\n", app.bundleId.c_str(),
                             end->describe().c_str());
            }
        }
    }
    stopApps(apps);
    return 0;
}

}  // namespace sim
