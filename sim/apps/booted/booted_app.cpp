#include "sim/apps/booted/booted_app.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "injector/settings_store.h"
#include "platform/corefoundation/CFNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "sim/apps/app_services.h"
#include "sim/apps/app_start.h"
#include "sim/apps/booted/app_screen.h"
#include "sim/apps/booted/duskveil_presence.h"
#include "sim/apps/booted/frame_clock.h"
#include "sim/apps/protocol/command_parser.h"
#include "sim/ipc/line_server.h"
#include "sim/ipc/socket_address.h"
#include "sim/log/event_log.h"
#include "support/file_descriptor.h"

namespace sim::apps {

namespace {

using json = nlohmann::ordered_json;

// The stop signals, blocked in every thread (the mask is set before the substrate loader
// starts any) and read from a descriptor by the run loop, so the app always ends cleanly: its
// socket and its process record removed.
class StopSignals {
  public:
    StopSignals() {
        sigemptyset(&set_);
        for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set_, s);
        pthread_sigmask(SIG_BLOCK, &set_, nullptr);
        fd_.reset(::signalfd(-1, &set_, SFD_CLOEXEC | SFD_NONBLOCK));
    }
    // The signals stay blocked when it goes: one that came while the app was ending
    // (backboardd closes the pipe and signals at once) must not kill the app on its last steps.
    int fd() const { return fd_.get(); }

  private:
    sigset_t set_;
    support::FileDescriptor fd_;
};

// Wakes the run loop from another thread: a quit asked on a connection, the settings
// notification heard on the notification center's delivery thread. It lasts as long as the
// process: that thread is never joined, so a notification heard while the app ends must not
// find the descriptor closed, or another file's in its place. Without one (-1) the run loop
// still makes a pass every kFramePeriod.
int runLoopWake() {
    static const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return wake;
}

void wakeRunLoop() {
    if (runLoopWake() >= 0) (void)::eventfd_write(runLoopWake(), 1);
}

std::atomic<bool> settingsNotified{false};  // for the next pass's log
std::atomic<bool> screenMayChange{false};   // for the run loop's frame clock

void settingsChanged(CFNotificationCenterRef, void*, CFStringRef, const void*, CFDictionaryRef) {
    settingsNotified.store(true, std::memory_order_relaxed);
    screenMayChange.store(true, std::memory_order_relaxed);
    wakeRunLoop();
}

std::vector<const sim::maps::MapClassEntry*> mapsOf(const std::string& bundleId) {
    std::vector<const sim::maps::MapClassEntry*> maps;
    for (const sim::maps::MapClassEntry& entry : sim::maps::mapCatalogue()) {
        if (entry.app.bundleId == bundleId) maps.push_back(&entry);
    }
    return maps;
}

// Everything the app's threads share; `lock` is the app's main thread.
struct BootedApp {
    std::mutex lock;
    AppScreen screen;
    ProtocolSession session;
    std::atomic<bool> quit{false};
    bool active;
    // Night mode as the log last said it, or as the first pass showed it.
    std::optional<bool> nightShown;
    bool passed = false;  // a display pass has run
    // Display passes so far, named in the events a pass logs: events of one pass carry one
    // number, so a watcher that asked for a picture after one of them knows the picture shows
    // the others too.
    unsigned long long passes = 0;

    BootedApp(const StartedApp& started, bool duskveilActive)
        : screen(started.app.bundleId, started.app.name, duskveilActive),
          session(SessionServices{}),
          active(duskveilActive) {}
    BootedApp(const BootedApp&) = delete;
    BootedApp& operator=(const BootedApp&) = delete;

    json who() const { return {{"app", screen.bundleId()}, {"pid", ::getpid()}}; }

    // One display pass, with the lock held: the looks that changed and a reload the library
    // made since the last pass go to the device's log.
    //
    // The app's own observer and the library's hear a notification on sockets of their own, in
    // either order, so the pass after the app heard one may come before the library reloaded.
    // A later pass that shows night mode otherwise than the log last said is that reload
    // landing, and is said too: nothing else changes what the library's state shows.
    //
    // Whoever watches the screen hears of a change from the log; the picture they will ask for
    // is drawn meanwhile, after everything is logged.
    void pass() {
        logPass();
        screen.drawAhead();
    }

    void logPass() {
        const bool notified = settingsNotified.exchange(false, std::memory_order_relaxed);
        ++passes;
        for (const AppScreen::LookChange& change : screen.displayPass(session)) {
            json fields = who();
            fields.update(json{{"pass", passes},
                               {"id", change.id},
                               {"class", change.mapClass},
                               {"from", change.from},
                               {"to", change.to}});
            (void)sim::log::appendEvent(sim::log::kind::kLookChanged, fields);
        }
        const std::optional<bool> night = screen.showsNight();
        const bool reloadLanded = passed && night != nightShown;
        if (!passed) nightShown = night;
        passed = true;
        if (!active || (!notified && !reloadLanded)) return;
        json fields = who();
        fields["pass"] = passes;
        fields["nightMode"] = night ? json(*night) : json(nullptr);
        (void)sim::log::appendEvent(sim::log::kind::kSettingsReloaded, fields);
        nightShown = night;
    }
};

std::string answerLine(BootedApp& app, const sim::ipc::LineReader::Line& line, bool& close) {
    if (line.tooLong) return std::string(kLineTooLongAnswer);
    std::lock_guard guard(app.lock);
    std::string answer = app.session.answerLine(line.text);
    if (app.session.quitRequested()) {
        close = true;
        app.quit.store(true, std::memory_order_relaxed);
        wakeRunLoop();
    }
    return answer;
}

// Waits until the next display pass is due, a stop signal, the end of backboardd's pipe or a
// quit. False when the app is to end.
bool waitForFrame(BootedApp& app, const StopSignals& signals, int backboarddFd,
                  FrameClock& frames) {
    using Clock = FrameClock::Clock;
    for (;;) {
        // Asked on a connection; heard here at once when the wake-up woke the poll, at the
        // next frame without one.
        if (app.quit.load(std::memory_order_relaxed)) return false;
        const Clock::time_point now = Clock::now();
        if (now >= frames.due()) return true;
        // Rounded up: a pass is never made before it is due.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(frames.due() - now);
        pollfd watched[3] = {
            {signals.fd(), POLLIN, 0}, {runLoopWake(), POLLIN, 0}, {backboarddFd, POLLIN, 0}};
        const int ready = ::poll(watched, 3, static_cast<int>(wait.count()));
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        if (watched[0].revents) return false;
        if (watched[2].revents) {
            char chunk[256];
            ssize_t n = ::read(backboarddFd, chunk, sizeof chunk);
            if (n <= 0 && !(n < 0 && errno == EINTR)) return false;  // backboardd is gone
        }
        if (watched[1].revents) {
            eventfd_t ignored;
            (void)::eventfd_read(runLoopWake(), &ignored);
        }
        if (screenMayChange.exchange(false, std::memory_order_relaxed))
            frames.changed(Clock::now());
    }
}

}  // namespace

sim::Status runBootedApp(const std::string& bundleId, int backboarddFd) {
    StopSignals signals;
    sim::Result<StartedApp> started = startApp(bundleId);
    if (!started) return std::move(started).error();
    std::optional<std::string> socketName = sim::ipc::appSocketName(bundleId);
    if (!socketName) return sim::failure(bundleId + " cannot name a socket");

    BootedApp app(*started, duskveilObservesItsSettings());
    SessionServices services = appServices(started->onDemandFrameworks);
    services.status = [&app](ProtocolSession&) {
        app.pass();
        return app.screen.status(app.session);
    };
    services.screenshot = [&app](ProtocolSession&, const std::string& path, int scale) {
        app.pass();
        return app.screen.screenshot(path, scale);
    };
    services.frame = [&app](ProtocolSession&, const FrameCommand& frame) -> sim::Result<json> {
        app.pass();
        return app.screen.frame(frame.since, frame.scale);
    };
    services.openURL = [&app](const std::string& url) { return app.screen.openURL(url); };
    app.session = ProtocolSession(std::move(services));

    if (sim::Status shown = app.screen.makeMaps(app.session, mapsOf(bundleId)); !shown)
        return sim::failure(bundleId + " cannot show its maps: " + shown.error().message);
    CFNotificationCenterAddObserver(CFNotificationCenterGetDarwinNotifyCenter(), nullptr,
                                    settingsChanged,
                                    NSString::string(duskveil::kSettingsChangedNotification),
                                    nullptr, CFNotificationSuspensionBehaviorCoalesce);

    sim::Result<std::unique_ptr<sim::ipc::LineServer>> served = sim::ipc::LineServer::start(
        sim::ipc::socketFolder(), *socketName,
        [&app](const sim::ipc::LineReader::Line& line, bool& close) {
            return answerLine(app, line, close);
        },
        kMaxLineLength);
    if (!served) return std::move(served).error();
    std::unique_ptr<sim::ipc::LineServer> server = std::move(served).value();

    json startedFields = app.who();
    startedFields["name"] = started->app.name;
    (void)sim::log::appendEvent(sim::log::kind::kAppStarted, startedFields);
    json presence = app.who();
    presence["state"] = app.active ? "active" : "inert";
    (void)sim::log::appendEvent(sim::log::kind::kDuskveil, presence);

    FrameClock frames(FrameClock::Clock::now());
    while (waitForFrame(app, signals, backboarddFd, frames)) {
        std::lock_guard guard(app.lock);
        app.pass();
        frames.passed(FrameClock::Clock::now());
    }
    server.reset();  // before the app goes: no connection thread is left to use it
    return {};
}

}  // namespace sim::apps
