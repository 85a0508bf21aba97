#include "sim/live/background_boot.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/device/device_root.h"
#include "sim/backboardd/boot_lock.h"
#include "sim/backboardd/hosted_apps.h"
#include "sim/ipc/line_client.h"
#include "sim/ipc/socket_address.h"
#include "sim/live/app_link.h"
#include "sim/live/device_state.h"

extern char** environ;

namespace sim::live {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The spawn attributes and file actions, released when the start is done.
struct SpawnSetup {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    SpawnSetup() {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
};

// A new session (no controlling terminal, so a closed terminal or its Ctrl-C does not reach
// the device), standard input from /dev/null, output appended to the boot log.
pid_t spawnDetached(const std::string& program, const std::vector<std::string>& arguments,
                    const std::filesystem::path& output) {
    SpawnSetup setup;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &all);
    posix_spawnattr_setflags(&setup.attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&setup.actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int error = ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(),
                              environ);
    if (error != 0) throw LiveError("cannot start " + program + ": " + std::strerror(error));
    return pid;
}

std::string lastLines(const std::filesystem::path& file, std::streamoff from) {
    std::ifstream in(file);
    in.seekg(from);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// Removes every socket of the folder that nobody serves.
void removeStaleSockets() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(ipc::socketFolder(), error)) {
        if (entry.is_socket()) {
            // A refused connection removes the socket; a served one stays.
            (void)ipc::LineClient::connect(ipc::socketFolder(), entry.path().filename().string());
        }
    }
}

bool anyAlive(const std::vector<pid_t>& pids) {
    for (pid_t pid : pids) {
        if (processRuns(pid)) return true;
    }
    return false;
}

}  // namespace

std::vector<BootedAppProcess> bootInBackground(const std::string& program,
                                               const std::vector<std::string>& bundleIds,
                                               std::chrono::milliseconds timeout) {
    if (BootLock::held()) {
        throw LiveError("the device at " + device::root().string() +
                        " is already booted (`duskveil device shutdown` ends it)");
    }
    std::filesystem::path output = *device::hostPath(kBootOutputLog);
    std::error_code ignored;
    std::filesystem::create_directories(output.parent_path(), ignored);
    std::streamoff outputStart = std::filesystem::exists(output, ignored)
                                     ? static_cast<std::streamoff>(std::filesystem::file_size(output, ignored))
                                     : 0;
    std::vector<std::string> arguments = {"duskveil", "boot"};
    arguments.insert(arguments.end(), bundleIds.begin(), bundleIds.end());
    pid_t supervisor = spawnDetached(program, arguments, output);

    auto deadline = Clock::now() + timeout;
    auto failed = [&](const std::string& why) -> LiveError {
        int status = 0;
        if (::waitpid(supervisor, &status, WNOHANG) == 0) {
            ::kill(supervisor, SIGTERM);
            ::waitpid(supervisor, &status, 0);
        }
        std::string said = lastLines(output, outputStart);
        return LiveError(why + (said.empty() ? "" : ":\n" + said));
    };
    for (const std::string& id : bundleIds) {
        for (;;) {
            int status = 0;
            if (::waitpid(supervisor, &status, WNOHANG) == supervisor) {
                std::string said = lastLines(output, outputStart);
                throw LiveError("the boot ended before " + id + " was up" +
                                (said.empty() ? "" : ":\n" + said));
            }
            if (waitUntilServing(id, 0, 100ms)) break;
            if (Clock::now() >= deadline) throw failed(id + " did not come up in time");
        }
    }
    std::vector<BootedAppProcess> booted;
    nlohmann::json running = AppLink::toBackboardd().require("apps");
    for (const std::string& id : bundleIds) {
        BootedAppProcess app{id, 0};
        for (const nlohmann::json& entry : running["apps"]) {
            if (entry.value("bundleId", "") == id) app.pid = entry.value("pid", 0);
        }
        booted.push_back(app);
    }
    return booted;
}

std::vector<pid_t> shutdownDevice(std::chrono::milliseconds timeout) {
    std::vector<pid_t> pids = rootProcesses();
    if (pids.empty() && !BootLock::held()) {
        removeStaleSockets();
        throw LiveError("the device at " + device::root().string() + " is not booted");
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
    return pids;
}

}  // namespace sim::live
