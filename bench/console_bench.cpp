// The console's HTTP serving: requests per second and the median and 99th percentile of a
// request's time, for /api/device (the apps asked over their sockets, the Settings page read)
// and for one app's screenshot, each on a new connection per request and on one kept-alive
// connection per client, with 1, 4 and 16 clients at once, and with 200 event streams open.
// One real `duskveil console` over a device it booted on a temporary root serves them all.
//   duskveil_bench --benchmark_filter=Console   (or make bench-console)
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/device/device_root.h"
#include "sim/device/child_process.h"
#include "sim/device/device_layout.h"
#include "sim/live/background_boot.h"
#include "tests/console/http_client.h"
#include "tests/fixtures/required.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using sim::testing::HttpConnection;

// A console on a fresh root, started on first use and ended (with the device it booted) when
// the benchmarks end.
class BenchConsole {
  public:
    BenchConsole() {
        std::string pattern = (fs::temp_directory_path() / "dv-console-XXXXXX").string();
        if (::mkdtemp(pattern.data())) root_ = pattern;
        if (sim::Status laid = sim::initDevice(root_); !laid)
            throw std::runtime_error(laid.error().message);
        sim::SpawnOptions options;
        options.standardOutput = sim::stream::Pipe{};
        options.endsWithParent = true;
        process_.emplace(testing_support::required(sim::ChildProcess::spawn(
            DUSKVEIL_BINARY, {"duskveil", "console", "--root", root_.string()}, options)));
        const std::string prefix = "http://127.0.0.1:";
        while (std::optional<std::string> line = process_->readLine(90s)) {
            std::size_t tokenAt = line->find("/?token=");
            if (line->rfind(prefix, 0) != 0 || tokenAt == std::string::npos) continue;
            port_ = std::stoi(line->substr(prefix.size(), tokenAt - prefix.size()));
            token_ = line->substr(tokenAt + 8);
            return;
        }
        throw std::runtime_error("the console did not start");
    }
    ~BenchConsole() {
        streams_.clear();
        process_->signal(SIGTERM);
        if (!process_->waitFor(30s)) process_->signal(SIGKILL);
        device::setRoot(root_);
        (void)sim::live::shutdownDevice(10s);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    int port() const { return port_; }
    std::string withToken(const std::string& path) const {
        return path + (path.find('?') == std::string::npos ? "?" : "&") + "token=" + token_;
    }

    // Exactly `count` event streams open from now on.
    void holdStreams(std::size_t count) {
        streams_.resize(std::min(count, streams_.size()));
        while (streams_.size() < count) {
            auto stream = std::make_unique<HttpConnection>(port_);
            stream->sendRaw(stream->requestText("GET", withToken("/api/events"), {}, ""));
            std::optional<sim::testing::HttpAnswer> head = stream->readHead();
            if (!head || head->status != 200) throw std::runtime_error("a stream was refused");
            streams_.push_back(std::move(stream));
        }
    }

  private:
    fs::path root_;
    std::optional<sim::ChildProcess> process_;
    int port_ = 0;
    std::string token_;
    std::vector<std::unique_ptr<HttpConnection>> streams_;
};

BenchConsole& benchConsole() {
    static BenchConsole console;
    return console;
}

// Every request's time of one run, from all its threads.
std::mutex timesLock;
std::vector<double> times;  // microseconds

double percentile(std::vector<double> sorted, double share) {
    if (sorted.empty()) return 0;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(share * sorted.size()))];
}

// Arguments: kept-alive (1) or a new connection per request (0), streams open.
void consoleRequests(benchmark::State& state, const std::string& what) {
    BenchConsole& console = benchConsole();
    const bool keptAlive = state.range(0) == 1;
    const std::string path = what == "device"
                                 ? std::string("/api/device")
                                 : console.withToken("/api/apps/com.apple.Maps/screenshot.png");
    if (state.thread_index() == 0) {
        console.holdStreams(static_cast<std::size_t>(state.range(1)));
        std::lock_guard guard(timesLock);
        times.clear();
    }
    std::optional<HttpConnection> connection;
    if (keptAlive) connection.emplace(console.port());
    for (auto _ : state) {
        const auto asked = std::chrono::steady_clock::now();
        std::optional<sim::testing::HttpAnswer> answer =
            keptAlive ? connection->request("GET", path)
                      : sim::testing::requestOnce(console.port(), "GET", path);
        const double took =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - asked)
                .count();
        if (!answer || answer->status != 200) {
            state.SkipWithError("a request failed");
            break;
        }
        std::lock_guard guard(timesLock);
        times.push_back(took);
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        std::lock_guard guard(timesLock);
        state.counters["p50_us"] = percentile(times, 0.50);
        state.counters["p99_us"] = percentile(times, 0.99);
    }
}

void BM_ConsoleDevice(benchmark::State& state) {
    consoleRequests(state, "device");
}
void BM_ConsoleScreenshot(benchmark::State& state) {
    consoleRequests(state, "screenshot");
}

void configurations(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"kept_alive", "streams"})
        ->Args({0, 0})
        ->Args({1, 0})
        ->Args({0, 200})
        ->Args({1, 200})
        ->Threads(1)
        ->Threads(4)
        ->Threads(16)
        ->UseRealTime()
        ->MinTime(1.0);
}

BENCHMARK(BM_ConsoleDevice)->Apply(configurations);
BENCHMARK(BM_ConsoleScreenshot)->Apply(configurations);

}  // namespace
