#include "sim/backboardd/backboardd.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/device/device_root.h"
#include "sim/backboardd/control_socket.h"
#include "sim/backboardd/hosted_apps.h"
#include "sim/backboardd/signal_waiter.h"
#include "sim/device/process_table.h"
#include "sim/log/event_log.h"

namespace sim {

Status runBackboardd(const std::string& program, const std::vector<std::string>& bundleIds) {
    SignalWaiter signals;
    ::prctl(PR_SET_NAME, "backboardd", 0, 0, 0);
    Result<ProcessRecord> record =
        ProcessRecord::create(*device::hostPath(device::kRunFolder), "backboardd");
    if (!record)
        return failure("backboardd cannot record itself in the device's process table: " +
                       record.error().message);
    (void)log::appendEvent(log::kind::kBackboardd, {{"pid", ::getpid()}, {"detail", "started"}});
    HostedApps apps(program);
    Result<std::unique_ptr<ipc::LineServer>> control = serveControlSocket(apps);
    if (!control) return std::move(control).error();
    // The apps start one after another, each up before the next: the order of the log and of
    // `device boot`'s lines is the order asked for.
    for (const std::string& id : bundleIds) {
        // An app that cannot start is said on the boot's log; the others still start.
        if (Result<pid_t> launched = apps.launch(id, kAppStartTimeout); !launched)
            std::fprintf(stderr, "backboardd: %s\n", launched.error().message.c_str());
    }
    for (;;) {
        SignalWaiter::Event event = signals.wait(std::chrono::seconds(1));
        if (event == SignalWaiter::Event::StopRequested) break;
        apps.reapEnded();
    }
    control->reset();  // no launch may race the stop
    apps.stopAll();
    (void)log::appendEvent(log::kind::kBackboardd, {{"pid", ::getpid()}, {"detail", "stopped"}});
    return {};
}

}  // namespace sim
