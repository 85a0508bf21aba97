// duskveil console [--root DIR] [--port N]: the booted device in a browser. Takes its port
// first (a port in use fails before anything starts), boots the device when it is not booted
// (tied to the console: shut down on exit, and killed with it should it be killed outright; a
// device found booted is left as it was), then serves the page and its API on 127.0.0.1 until
// interrupted. Progress goes to stderr; stdout has the address alone.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

#include "platform/device/device_root.h"
#include "sim/backboardd/boot_lock.h"
#include "sim/console/console_server.h"
#include "sim/console/console_token.h"
#include "sim/console/listening_socket.h"
#include "sim/device/child_process.h"
#include "sim/live/app_link.h"
#include "sim/live/app_selection.h"
#include "sim/live/background_boot.h"
#include "sim/log/event_log.h"
#include "support/file_descriptor.h"
#include "tools/commands/command.h"

namespace tools {

namespace {

using namespace std::chrono_literals;

// The write end of the pipe that tells the serving thread a stop signal came.
int stopSignalPipe = -1;

void onStopSignal(int) {
    const char byte = 's';
    [[maybe_unused]] ssize_t ignored = ::write(stopSignalPipe, &byte, 1);
}

// SIGINT, SIGTERM and SIGHUP end the console the orderly way: the server stops and a device
// it booted is shut down. A pipe rather than a blocked mask, so the processes the console
// starts (the device, killall) get the default handling of every signal.
class StopSignals {
  public:
    static Result<std::unique_ptr<StopSignals>> install() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return failure("cannot make the console's stop pipe");
        return std::unique_ptr<StopSignals>(new StopSignals(fds[0], fds[1]));
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    ~StopSignals() {
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
        stopSignalPipe = -1;
    }
    // Blocks until a stop signal or `quit()`.
    void wait() {
        char byte;
        while (::read(read_.get(), &byte, 1) < 0 && errno == EINTR) {
        }
    }
    void quit() { onStopSignal(0); }

  private:
    StopSignals(int readEnd, int writeEnd) : read_(readEnd), write_(writeEnd) {
        stopSignalPipe = write_.get();
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
    }
    support::FileDescriptor read_;
    support::FileDescriptor write_;
};

// Shuts the device down when the console booted it, however the console's serving ends.
class DeviceBootedHere {
  public:
    // Boots the device unless it is booted already.
    static Result<std::unique_ptr<DeviceBootedHere>> bootUnlessBooted() {
        auto here = std::unique_ptr<DeviceBootedHere>(new DeviceBootedHere());
        if (sim::BootLock::held()) return here;
        std::fprintf(stderr, "booting the device at %s\n", device::root().c_str());
        Result<std::vector<std::string>> apps = sim::live::appsToStart({});
        if (!apps) return apps.error();
        Result<std::vector<sim::live::BootedAppProcess>> booted = sim::live::bootInBackground(
            sim::currentExecutable(), *apps, 60s, sim::live::BootLifetime::EndsWithStarter);
        if (!booted) return booted.error();
        here->booted_ = true;
        return here;
    }
    DeviceBootedHere(const DeviceBootedHere&) = delete;
    DeviceBootedHere& operator=(const DeviceBootedHere&) = delete;
    ~DeviceBootedHere() {
        if (!booted_) return;
        Result<std::vector<pid_t>> ended = sim::live::shutdownDevice(20s);
        if (ended)
            std::fprintf(stderr, "shut the device down again\n");
        else
            std::fprintf(stderr, "duskveil: %s\n", ended.error().message.c_str());
    }

  private:
    DeviceBootedHere() = default;
    bool booted_ = false;
};

Outcome consoleCommand(int port) {
    if (port < 0 || port > 65535) return usageError("a port is a number from 0 to 65535");
    // A tab closed or reloaded mid-answer leaves the server writing to a connection that is
    // gone; the server's writes (libevent's) cannot ask for no SIGPIPE, which would end the
    // console for every tab. Ignored here, the write fails and ends that connection alone
    // (ChildProcess gives the processes it starts every signal's default handling back).
    std::signal(SIGPIPE, SIG_IGN);
    Result<sim::console::ListeningSocket> socket = sim::console::listenOnLoopback(port);
    if (!socket) return socket.error();
    Result<std::unique_ptr<StopSignals>> signals = StopSignals::install();
    if (!signals) return signals.error();
    Result<std::string> token = sim::console::makeToken();
    if (!token) return token.error();
    Result<std::unique_ptr<DeviceBootedHere>> device = DeviceBootedHere::bootUnlessBooted();
    if (!device) return device.error();
    Result<std::unique_ptr<sim::console::DeviceAccess>> access = sim::console::DeviceAccess::open();
    if (!access) return access.error();
    sim::console::EventHub events(sim::log::eventLogFile());
    sim::console::ConsoleServer server(std::move(*socket), **access, events, std::move(*token));
    std::printf("%s\n", server.address().c_str());
    std::fflush(stdout);

    std::thread stopper([&] {
        (*signals)->wait();
        events.stop();  // ends every event stream
        server.stop();
    });
    const bool served = server.serve();
    (*signals)->quit();
    stopper.join();
    if (!served) return failure("the console stopped serving");
    return kSuccess;
}

}  // namespace

void addConsoleCommand(CLI::App& app) {
    auto port = std::make_shared<int>(0);
    CLI::App* console = app.add_subcommand(
        "console", "Serve the device in a browser on 127.0.0.1 (boots it when it is not booted)");
    console->add_option("--port", *port, "The port (default: a free one, printed on start)");
    setExample(*console, "duskveil console --port 8765");
    setAction(*console, {.logsToStderr = true}, [port] { return consoleCommand(*port); });
}

}  // namespace tools
