// Round trips between two processes: through the Darwin notification centre, and over two
// bare Unix datagram sockets as the baseline the centre is measured against.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/corefoundation/CFNotificationCenter.h"
#include "platform/device/device_root.h"
#include "sim/device/child_process.h"
#include "tests/fixtures/temp_device_root.h"

namespace {

namespace fs = std::filesystem;

// A fresh device root for the benchmark, removed afterwards.
using BenchRoot = testing_support::TempDeviceRoot;

// The peer process, started and waited for until it answers; killed at the end.
class Peer {
  public:
    explicit Peer(std::vector<std::string> args) {
        args.insert(args.begin(), NOTIFY_BENCH_PEER);
        sim::SpawnOptions options;
        options.standardOutput = sim::stream::Pipe{};
        sim::Result<sim::ChildProcess> started =
            sim::ChildProcess::spawn(NOTIFY_BENCH_PEER, args, options);
        if (!started) return;
        process_ = std::move(started).value();
        ready_ = process_->readLine(std::chrono::seconds(10)) == "ready";
    }
    bool ready() const { return ready_; }

  private:
    std::optional<sim::ChildProcess> process_;
    bool ready_ = false;
};

// The round trips of one batch are driven by the callbacks themselves: each "pong" delivered
// here posts the next "ping" from the delivery thread, as the peer's callback posts "pong"
// from its own. The benchmark's thread starts a batch and waits once for its end, so the
// figure is post, delivery in the peer, post back, delivery here, and not the wake-up of a
// third thread per round trip.
struct PingPong {
    CFNotificationCenterRef center = nullptr;
    CFStringRef ping = nullptr;
    std::atomic<long> left{0};
    std::atomic<bool> done{false};
};
PingPong pingPong;

void answerPong(CFNotificationCenterRef, void*, CFStringRef, const void*, CFDictionaryRef) {
    if (pingPong.left.fetch_sub(1, std::memory_order_acq_rel) > 1) {
        CFNotificationCenterPostNotification(pingPong.center, pingPong.ping, nullptr, nullptr,
                                             true);
        return;
    }
    pingPong.done.store(true, std::memory_order_release);
    pingPong.done.notify_one();
}

void BM_NotifyRoundTrip(benchmark::State& state) {
    BenchRoot root;
    CFNotificationCenterRef center = CFNotificationCenterGetDarwinNotifyCenter();
    auto ping = NSString::string("com.kestrane.bench/ping"),
         pong = NSString::string("com.kestrane.bench/pong");
    pingPong.center = center;
    pingPong.ping = ping;
    CFNotificationCenterAddObserver(center, nullptr, answerPong, pong, nullptr,
                                    CFNotificationSuspensionBehaviorCoalesce);
    Peer peer({"notify", ping->utf8(), pong->utf8()});
    if (!peer.ready()) return state.SkipWithError("the peer did not start");
    constexpr benchmark::IterationCount kBatch = 200;
    while (state.KeepRunningBatch(kBatch)) {
        pingPong.done.store(false, std::memory_order_relaxed);
        pingPong.left.store(kBatch, std::memory_order_release);
        CFNotificationCenterPostNotification(center, ping, nullptr, nullptr, true);
        pingPong.done.wait(false, std::memory_order_acquire);
    }
}
BENCHMARK(BM_NotifyRoundTrip)->UseRealTime();

// The same ping-pong over two bound Unix datagram sockets, blocking receives.
void BM_DatagramRoundTrip(benchmark::State& state) {
    BenchRoot root;
    std::string peerPath = (root.path() / "peer").string(),
                ownPath = (root.path() / "own").string();
    Peer peer({"datagram", peerPath});
    if (!peer.ready()) return state.SkipWithError("the peer did not start");
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un own{}, target{};
    own.sun_family = target.sun_family = AF_UNIX;
    std::strncpy(own.sun_path, ownPath.c_str(), sizeof own.sun_path - 1);
    std::strncpy(target.sun_path, peerPath.c_str(), sizeof target.sun_path - 1);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0) {
        return state.SkipWithError("cannot bind the benchmark's socket");
    }
    const char message[] = "com.kestrane.bench/ping";
    char reply[64];
    for (auto _ : state) {
        ::sendto(fd, message, sizeof message - 1, 0, reinterpret_cast<sockaddr*>(&target),
                 sizeof target);
        benchmark::DoNotOptimize(::recv(fd, reply, sizeof reply, 0));
    }
    ::close(fd);
}
BENCHMARK(BM_DatagramRoundTrip)->UseRealTime();

}  // namespace
