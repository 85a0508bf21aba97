/*
 * Starts, tracks and ends app processes in one list guarded by mutex_. launch adds an entry
 * through the spawn thread and then tries the app's socket until it answers; terminate and stopAll
 * close the app's input, give it a grace period and kill it if needed. An app that ends by itself
 * is noticed by a poll, in reapEnded or during the lookup of a launch or terminate. Whichever call
 * collects the exit status logs it, and later passes skip entries already reaped, so an end is
 * logged once.
 */
#include "sim/backboardd/hosted_apps.h"

#include <signal.h>

#include <thread>

#include <nlohmann/json.hpp>

#include "sim/device/bundle_identifier.h"
#include "sim/device/process_table.h"
#include "sim/device/simulated_apps.h"
#include "sim/ipc/line_client.h"
#include "sim/ipc/socket_address.h"
#include "sim/log/event_log.h"

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds kQuitGrace{3};

// Gives an app that was told to quit its grace, kills it when it has not, and logs its end.
void awaitEnd(const std::string& bundleId, ChildProcess& process) {
    std::optional<ExitStatus> end = process.waitFor(kQuitGrace);
    if (!end) {
        process.signal(SIGKILL);
        end = process.wait();
    }
    logAppEnded(bundleId, process.pid(), *end);
}

}  // namespace

bool waitUntilServing(const std::string& bundleId, pid_t pid, std::chrono::milliseconds timeout) {
    std::optional<std::string> name = ipc::appSocketName(bundleId);
    if (!name || !isBundleIdentifier(bundleId)) return false;
    // The deadline is tested before each attempt, so a zero timeout returns false without trying
    // to connect.
    for (auto deadline = Clock::now() + timeout; Clock::now() < deadline;) {
        if (ipc::LineClient::connect(ipc::socketFolder(), *name)) return true;
        if (pid > 0 && !processRuns(pid)) return false;  // a zombie too: it never serves
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The caller holds mutex_. An entry whose process has just ended is logged here but left in the
// list for reapEnded to erase, so an old entry can stand beside a newer one with the same
// identifier; the search therefore goes on past it.
std::optional<pid_t> HostedApps::pidOfRunningLocked(const std::string& bundleId) {
    mutex_.assertHeld();
    for (Hosted& app : apps_) {
        if (app.bundleId == bundleId && !app.process.reaped()) {
            if (std::optional<ExitStatus> end = app.process.poll()) {
                logAppEnded(app.bundleId, app.process.pid(), *end);
                continue;
            }
            return app.process.pid();
        }
    }
    return std::nullopt;
}

void logAppEnded(const std::string& bundleId, pid_t pid, const ExitStatus& end) {
    nlohmann::ordered_json fields = {{"app", bundleId}, {"pid", pid}, {"status", end.describe()}};
    // Exactly one of signal and exitCode is written: an app killed with SIGKILL gets signal 9 and
    // no exitCode.
    if (end.signal != 0) fields["signal"] = end.signal;
    if (end.signal == 0) fields["exitCode"] = end.code;
    (void)log::appendEvent(log::kind::kAppEnded, fields);
}

Result<pid_t> HostedApps::launch(const std::string& bundleId, std::chrono::milliseconds timeout) {
    if (Status valid = checkBundleIdentifier(bundleId); !valid) return std::move(valid).error();
    if (!findInstalledApp(bundleId))
        return failure("no installed app has bundle identifier " + bundleId);
    pid_t pid = 0;
    {
        // One lock spans the check and the insertion, so two launches of the same app cannot both
        // find it absent. It is released before the wait for the socket, which may take the whole
        // timeout.
        std::lock_guard lock(mutex_);
        if (std::optional<pid_t> running = pidOfRunningLocked(bundleId)) {
            return failure(bundleId + " is already running (pid " + std::to_string(*running) + ")");
        }
        SpawnOptions options;
        options.standardInput = stream::Pipe{};  // the app ends when backboardd closes it
        options.standardOutput = stream::Discard{};
        options.endsWithParent = true;
        Result<ChildProcess> started =
            spawner_.spawn(program_, {"duskveil", "launch", "--booted", bundleId}, options);
        if (!started) return failure(bundleId + ": " + started.error().message);
        apps_.push_back({bundleId, std::move(started).value()});
        pid = apps_.back().process.pid();
    }
    if (!waitUntilServing(bundleId, pid, timeout)) {
        return failure(bundleId + " did not come up (see the device's log)");
    }
    return pid;
}

Result<pid_t> HostedApps::terminate(const std::string& bundleId) {
    // The lock stays held through the grace period, so other calls on the list may wait that long.
    std::lock_guard lock(mutex_);
    std::optional<pid_t> running = pidOfRunningLocked(bundleId);
    if (!running) return failure(bundleId + " is not running");
    for (Hosted& app : apps_) {
        if (app.bundleId != bundleId || app.process.reaped()) continue;
        app.process.closeStdin();
        awaitEnd(app.bundleId, app.process);
    }
    return *running;
}

void HostedApps::reapEnded() {
    std::lock_guard lock(mutex_);
    for (auto it = apps_.begin(); it != apps_.end();) {
        if (!it->process.reaped()) {
            if (std::optional<ExitStatus> end = it->process.poll())
                logAppEnded(it->bundleId, it->process.pid(), *end);
        }
        it = it->process.reaped() ? apps_.erase(it) : std::next(it);
    }
}

void HostedApps::stopAll() {
    std::lock_guard lock(mutex_);
    // All apps are told first and awaited afterwards, so their shutdowns overlap: three apps
    // needing two seconds each take about two in all, not six.
    for (Hosted& app : apps_) {
        if (app.process.reaped()) continue;
        app.process.closeStdin();
        app.process.signal(SIGTERM);
    }
    for (Hosted& app : apps_) {
        if (app.process.reaped()) continue;
        awaitEnd(app.bundleId, app.process);
    }
    apps_.clear();
}

std::vector<HostedApps::Running> HostedApps::running() {
    std::lock_guard lock(mutex_);
    std::vector<Running> result;
    for (Hosted& app : apps_) {
        if (!app.process.reaped()) result.push_back({app.bundleId, app.process.pid()});
    }
    return result;
}

}  // namespace sim
