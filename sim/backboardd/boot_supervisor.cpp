#include "sim/backboardd/boot_supervisor.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/device/device_root.h"
#include "sim/backboardd/boot_lock.h"
#include "sim/backboardd/hosted_apps.h"
#include "sim/backboardd/signal_waiter.h"
#include "sim/device/child_process.h"
#include "sim/device/process_table.h"
#include "sim/device/simulated_apps.h"
#include "sim/log/event_log.h"

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

// backboardd leads a process group that holds its apps, so one signal ends all that is left.
// It ends with boot, however boot ends (kill -9 included), and its apps end with it.
Result<ChildProcess> startBackboardd(const BootOptions& options) {
    std::vector<std::string> arguments = {"backboardd", "backboardd"};
    arguments.insert(arguments.end(), options.bundleIds.begin(), options.bundleIds.end());
    SpawnOptions spawn;
    spawn.newProcessGroup = true;
    spawn.endsWithParent = true;
    return ChildProcess::spawn(options.program, arguments, spawn);
}

// A daemon that dies again and again at once would spin: more restarts than this within the
// window is a fault to report, not to repeat.
constexpr std::size_t kMaxRestarts = 10;

// The installed app whose process-table record names `pid`, its record removed: an app killed
// with its backboardd had no chance to remove its own.
std::optional<SimulatedApp> takeAppRecord(pid_t pid) {
    const std::filesystem::path runFolder = *device::hostPath(device::kRunFolder);
    for (SimulatedApp& app : installedApps()) {
        if (removeRecord(runFolder, app.name, pid)) return std::move(app);
    }
    return std::nullopt;
}

// Apps whose backboardd is gone are orphans; as the subreaper, boot inherits and reaps them, so
// none lingers as a zombie that still looks alive, and logs their end, which their backboardd
// can no longer do. backboardd's own end may be among them.
// An ended child is looked at before it is reaped: while it is a zombie its record still names
// a live process, so no one else (`apps`, a launch, the killall) removes the record as stale
// before boot has found it.
void reapOrphans(ChildProcess& backboardd) {
    for (;;) {
        siginfo_t ended{};
        if (::waitid(P_ALL, 0, &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid == 0)
            return;
        const pid_t pid = ended.si_pid;
        std::optional<SimulatedApp> app;
        if (pid != backboardd.pid()) app = takeAppRecord(pid);
        int status = 0;
        pid_t reaped;
        while ((reaped = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (reaped != pid) return;
        if (pid == backboardd.pid()) {
            backboardd.markReaped(status);
        } else if (app) {
            logAppEnded(app->bundleId, pid, decodeWaitStatus(status));
        }
    }
}

// SIGKILL reaches a process at once, but it takes a moment to end and let go of what it holds
// (an app's socket, its process record); a loaded machine makes that moment long. The next
// user interface must not start while an app of the old one still serves its socket, or the
// new app finds its place taken and does not start. So after the signal, boot waits (within
// `limit`) until no process of the old group is left; the zombies among them it reaps, and a
// zombie has closed everything it held.
void endGroup(ChildProcess& backboardd, std::chrono::milliseconds limit) {
    const pid_t group = backboardd.pid();
    ::kill(-group, SIGKILL);
    for (auto deadline = Clock::now() + limit;;) {
        reapOrphans(backboardd);
        if (::kill(-group, 0) != 0 && errno == ESRCH) return;
        if (Clock::now() >= deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

constexpr auto kGroupEndLimit = std::chrono::seconds(10);

}  // namespace

std::chrono::seconds restartWindowFrom(const char* text) {
    constexpr std::chrono::seconds kDefault{10};
    if (!text || !*text) return kDefault;
    char* end = nullptr;
    errno = 0;
    const long seconds = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || seconds < 1 || seconds > 3600) return kDefault;
    return std::chrono::seconds(seconds);
}

Status runBoot(const BootOptions& options) {
    const std::chrono::seconds restartWindow =
        restartWindowFrom(std::getenv(kRestartWindowVariable));
    SignalWaiter signals;
    Result<std::optional<BootLock>> lock = BootLock::acquire();
    if (!lock) return std::move(lock).error();
    if (!*lock) return failure("the device at " + device::root().string() + " is already booted");
    // As the device's launchd restarts its user interface, so this supervisor does; its record
    // lets `device status` and `device shutdown` find it.
    Result<ProcessRecord> record =
        ProcessRecord::create(*device::hostPath(device::kRunFolder), kSupervisorName);
    if (!record)
        return failure("boot cannot record itself in the device's process table: " +
                       record.error().message);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    std::deque<Clock::time_point> restarts;
    for (int generation = 1;; ++generation) {
        Result<ChildProcess> process = startBackboardd(options);
        if (!process) return std::move(process).error();
        ChildProcess& backboardd = *process;
        if (options.started) options.started(backboardd.pid(), generation);

        std::optional<ExitStatus> end;
        while (!end) {
            if (signals.wait(std::chrono::seconds(1)) == SignalWaiter::Event::StopRequested) {
                backboardd.signal(SIGTERM);
                if (!backboardd.waitFor(std::chrono::seconds(3))) backboardd.signal(SIGKILL, true);
                backboardd.wait();
                endGroup(backboardd, kGroupEndLimit);
                return {};
            }
            end = backboardd.poll();
            if (!end) {
                reapOrphans(backboardd);
                end = backboardd.poll();
            }
        }
        // The group outlives its leader: end the apps of the old user interface.
        endGroup(backboardd, kGroupEndLimit);
        if (end->signal == 0) {
            if (end->code == 0) return {};
            return failure("backboardd " + end->describe());
        }
        auto now = Clock::now();
        restarts.push_back(now);
        while (!restarts.empty() && now - restarts.front() > restartWindow) restarts.pop_front();
        if (restarts.size() > kMaxRestarts) {
            return failure("backboardd keeps ending (" + std::to_string(restarts.size()) +
                           " times in " + std::to_string(restartWindow.count()) + "s); giving up");
        }
        (void)log::appendEvent(
            log::kind::kRespring,
            {{"pid", backboardd.pid()},
             {"detail", "backboardd " + end->describe() + "; restarting the user interface"}});
        std::printf("boot: backboardd %s; restarting the user interface\n",
                    end->describe().c_str());
        std::fflush(stdout);
    }
}

}  // namespace sim
