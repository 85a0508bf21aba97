#include "sim/live/background_boot.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "platform/device/device_root.h"
#include "sim/backboardd/boot_lock.h"
#include "sim/backboardd/hosted_apps.h"
#include "sim/device/child_process.h"
#include "sim/device/process_table.h"
#include "sim/ipc/line_client.h"
#include "sim/ipc/socket_address.h"
#include "sim/live/app_link.h"
#include "sim/live/device_state.h"
#include "sim/live/paced_wait.h"
#include "support/read_file.h"

namespace sim::live {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kLookInterval = 100ms;

// What the supervisor said into the boot's log (its first 64 KiB), without its last line ends.
std::string bootLogText() {
    auto opened = device::openOnDevice(kBootOutputLog, {.flags = O_RDONLY});
    std::string text = opened ? support::readAtMost(opened->get(), 64 * 1024).value_or("") : "";
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// Removes every socket of the folder that nobody serves. The folder is listed as the walk
// beneath the root opens it: a link in its place is no folder of this device's.
void removeStaleSockets() {
    Result<ipc::SocketFolder> folder = ipc::openSocketFolder(ipc::socketFolder(), false);
    if (!folder) return;
    for (const std::string& name : support::folderEntries(folder->fd())) {
        struct stat entry {};
        if (::fstatat(folder->fd(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISSOCK(entry.st_mode)) {
            // A refused connection removes the socket; a served one stays.
            (void)ipc::LineClient::connect(ipc::socketFolder(), name);
        }
    }
}

void removeConsoleFolders() {
    std::error_code ignored;
    std::filesystem::remove_all(*device::hostPath(kConsoleFolders), ignored);
}

bool anyAlive(const std::vector<pid_t>& pids) {
    for (pid_t pid : pids) {
        if (processRuns(pid)) return true;
    }
    return false;
}

}  // namespace

Result<std::vector<BootedAppProcess>> bootInBackground(const std::string& program,
                                                       const std::vector<std::string>& bundleIds,
                                                       std::chrono::milliseconds timeout,
                                                       BootLifetime lifetime) {
    const std::string alreadyBooted = "the device at " + device::root().string() +
                                      " is already booted (`duskveil device shutdown` ends it)";
    // Before anything of the root is written: a boot racing this one stops here.
    Result<std::optional<BootStartLock>> starting = BootStartLock::acquire();
    if (!starting) return std::move(starting).error();
    if (!*starting || BootLock::held()) return failure(alreadyBooted);
    removeConsoleFolders();  // what a console killed outright left behind
    // The boot's own log, opened beneath the root (a link or a FIFO there is refused, never
    // followed or waited on), emptied, and handed to the supervisor as its standard error.
    auto opened = device::openOnDevice(
        kBootOutputLog, {.flags = O_WRONLY | O_CREAT | O_TRUNC, .mode = 0600, .makeFolders = true});
    if (!opened) return failure("cannot write the boot's log: " + opened.error().message);
    const support::FileDescriptor bootLog = std::move(opened).value();
    // The spawn opens its stream files by name: this name is the descriptor just opened.
    const std::filesystem::path bootLogStream = "/proc/self/fd/" + std::to_string(bootLog.get());
    std::vector<std::string> arguments = {"duskveil", "boot"};
    arguments.insert(arguments.end(), bundleIds.begin(), bundleIds.end());
    // A session of its own: a closed terminal or its Ctrl-C never reaches the device.
    SpawnOptions detached;
    detached.newSession = true;
    detached.endsWithParent = lifetime == BootLifetime::EndsWithStarter;
    detached.standardInput = stream::Discard{};
    detached.standardOutput = stream::Discard{};
    detached.standardError =
        stream::File{bootLogStream};  // what the supervisor says, this boot's only
    Result<ChildProcess> supervisor = ChildProcess::spawn(program, arguments, detached);
    if (!supervisor) return std::move(supervisor).error();
    auto said = [&] {
        std::string text = bootLogText();
        return text.empty() ? text : ":\n" + text;
    };
    auto deadline = Clock::now() + timeout;
    for (const std::string& id : bundleIds) {
        // One look every kLookInterval at most, however fast a look answers.
        const PacedWaitEnd end = waitPaced(
            [&] { return supervisor->poll().has_value(); },
            [&](std::chrono::milliseconds budget) { return waitUntilServing(id, 0, budget); },
            deadline, kLookInterval);
        if (end == PacedWaitEnd::Stopped)
            return failure("the boot ended before " + id + " was up" + said());
        if (end == PacedWaitEnd::TimedOut) {
            // What came up goes again: the supervisor ends backboardd and its apps.
            supervisor->signal(SIGTERM);
            supervisor->waitFor(10s);
            return failure(id + " did not come up in time" + said());
        }
    }
    supervisor->disown();  // the device runs on after this call (and, detached, this command)
    std::vector<BootedAppProcess> booted;
    Result<nlohmann::json> running = askBackboardd("apps");
    if (!running) return std::move(running).error();
    for (const std::string& id : bundleIds) booted.push_back({id, hostedPid(*running, id)});
    return booted;
}

Result<std::vector<pid_t>> shutdownDevice(std::chrono::milliseconds timeout) {
    std::vector<pid_t> pids = rootProcesses();
    if (pids.empty() && !BootLock::held()) {
        removeStaleSockets();
        return failure("the device at " + device::root().string() + " is not booted");
    }
    DeviceState state = deviceState();
    // The supervisor ends backboardd, which ends its apps; without one (it was killed) each
    // process of the root is told itself.
    if (state.supervisor) {
        ::kill(*state.supervisor, SIGTERM);
    } else {
        for (pid_t pid : pids) ::kill(pid, SIGTERM);
    }
    auto deadline = Clock::now() + timeout;
    while ((anyAlive(pids) || !rootProcesses().empty() || BootLock::held()) &&
           Clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    for (pid_t pid : rootProcesses()) ::kill(pid, SIGKILL);
    for (pid_t pid : pids) {
        if (processRuns(pid)) ::kill(pid, SIGKILL);
    }
    for (auto last = Clock::now() + 2s; anyAlive(pids) && Clock::now() < last;)
        std::this_thread::sleep_for(20ms);
    removeStaleSockets();
    removeConsoleFolders();
    return pids;
}

}  // namespace sim::live
