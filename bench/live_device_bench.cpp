// The booted device: one protocol line answered over an app's socket against a bare Unix
// stream socket echo, and the time from the settings page's setPreferenceValue:specifier:
// returning until every one of seven booted apps reports night, as `duskveil apps` asks them.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/device/device_root.h"
#include "sim/backboardd/hosted_apps.h"
#include "sim/device/child_process.h"
#include "sim/device/device_layout.h"
#include "sim/ipc/line_client.h"
#include "sim/ipc/socket_address.h"
#include "sim/live/app_link.h"
#include "sim/live/background_boot.h"
#include "sim/settings/settings_host.h"
#include "tests/fixtures/required.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The line both round trips carry, and an answer of the app's length.
const std::string kLine = "hooked MKMapView layoutSubviews";

// A laid-out device root in a temporary folder; whatever was booted on it is shut down and the
// folder removed when it goes.
class BenchDevice {
  public:
    BenchDevice() {
        std::string pattern = (fs::temp_directory_path() / "dv-live-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
        if (sim::Status laid = sim::initDevice(path_); !laid)
            throw std::runtime_error(laid.error().message);
    }
    ~BenchDevice() {
        device::setRoot(path_);
        (void)sim::live::shutdownDevice(10s);  // an Error only when nothing was booted
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }

  private:
    fs::path path_;
};

// A bare echo of one line over a Unix stream socket pair, on a thread of its own.
void BM_StreamSocketRoundTrip(benchmark::State& state) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        state.SkipWithError("socketpair failed");
        return;
    }
    std::thread echo([fd = pair[1]] {
        char buffer[4096];
        for (;;) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0 || ::write(fd, buffer, static_cast<std::size_t>(n)) != n) return;
        }
    });
    const std::string line = kLine + "\n";
    char buffer[4096];
    for (auto _ : state) {
        if (::write(pair[0], line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
        std::size_t got = 0;
        while (got < line.size()) {
            ssize_t n = ::read(pair[0], buffer + got, sizeof buffer - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        benchmark::DoNotOptimize(buffer);
    }
    ::shutdown(pair[0], SHUT_RDWR);
    echo.join();
    ::close(pair[0]);
    ::close(pair[1]);
}
BENCHMARK(BM_StreamSocketRoundTrip)->UseRealTime();

// One protocol line to a booted app over its socket, parsed and answered by its session.
void BM_AppSocketRoundTrip(benchmark::State& state) {
    BenchDevice device;
    sim::SpawnOptions options;
    options.standardInput =
        sim::stream::Pipe{};  // the app ends with this pipe, as under backboardd
    options.standardOutput = sim::stream::Discard{};
    sim::ChildProcess app = testing_support::required(sim::ChildProcess::spawn(
        DUSKVEIL_BINARY, {"duskveil", "launch", "--booted", "com.apple.Maps"}, options));
    if (!sim::waitUntilServing("com.apple.Maps", app.pid(), 20s)) {
        state.SkipWithError("the app did not come up");
        return;
    }
    auto connected = sim::ipc::LineClient::connect(sim::ipc::socketFolder(),
                                                   *sim::ipc::appSocketName("com.apple.Maps"));
    if (!connected) {
        state.SkipWithError("cannot connect to the app");
        return;
    }
    for (auto _ : state) {
        std::optional<std::string> answer = connected->request(kLine, 10s);
        if (!answer) {
            state.SkipWithError("no answer");
            break;
        }
        benchmark::DoNotOptimize(answer);
    }
    app.closeStdin();
    app.waitFor(5s);
}
BENCHMARK(BM_AppSocketRoundTrip)->UseRealTime();

bool everyMapShows(bool night, const std::vector<std::string>& apps) {
    for (const std::string& id : apps) {
        sim::Result<nlohmann::json> status = sim::live::askApp(id, "status");
        if (!status) return false;
        for (const nlohmann::json& map : (*status)["maps"]) {
            if ((map.value("look", "") != "day") != night) return false;
        }
    }
    return true;
}

// Seven booted apps with Duskveil on; each iteration flips night mode on the settings page
// and waits, asking every app as `duskveil apps` does, until every map shows the new look.
void BM_SettingsChangeReachesSevenApps(benchmark::State& state) {
    BenchDevice device;
    const std::vector<std::string> apps = {"com.apple.Maps",       "com.apple.mobileslideshow",
                                           "com.google.Maps",      "com.mapbox.MapboxApp",
                                           "com.here.HSIMaps",     "com.tripadvisor.Citymaps",
                                           "com.azimut.VectorMaps"};
    sim::Result<sim::SettingsPage> opened = sim::openSettingsEntry();
    if (!opened) {
        state.SkipWithError(opened.error().message.c_str());
        return;
    }
    const sim::SettingsPage& page = *opened;
    sim::Status set = page.setSwitch("enabled", false);
    for (const std::string& id : apps)
        if (set) set = page.setSwitch("Settings-" + id, true);
    if (!set) {
        state.SkipWithError(set.error().message.c_str());
        return;
    }
    if (auto booted = sim::live::bootInBackground(DUSKVEIL_BINARY, apps, 60s); !booted) {
        state.SkipWithError(booted.error().message.c_str());
        return;
    }
    bool night = false;
    for (auto _ : state) {
        night = !night;
        if (sim::Status flipped = page.setSwitch("enabled", night); !flipped) {
            state.SkipWithError(flipped.error().message.c_str());
            return;
        }
        auto returned = std::chrono::steady_clock::now();
        while (!everyMapShows(night, apps)) {
            if (std::chrono::steady_clock::now() - returned > 10s) {
                state.SkipWithError("the apps did not follow within 10 s");
                return;
            }
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - returned).count());
    }
}
BENCHMARK(BM_SettingsChangeReachesSevenApps)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
