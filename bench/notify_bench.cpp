// Round trips between two processes: through the Darwin notification centre, and over two
// bare Unix datagram sockets as the baseline the centre is measured against.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/corefoundation/CFNotificationCenter.h"
#include "platform/device/device_root.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A fresh device root for the benchmark, removed afterwards.
class BenchRoot {
  public:
    BenchRoot() {
        std::string pattern = (fs::temp_directory_path() / "dv-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
        device::setRoot(path_);
    }
    ~BenchRoot() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// The peer process, started and waited for until it answers; killed at the end.
class Peer {
  public:
    explicit Peer(std::vector<std::string> args) {
        args.insert(args.begin(), NOTIFY_BENCH_PEER);
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        char line[16] = {};
        ready_ = pid_ > 0 && ::read(out[0], line, sizeof line - 1) > 0 &&
                 std::strncmp(line, "ready", 5) == 0;
        ::close(out[0]);
    }
    ~Peer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool ready() const { return ready_; }

  private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

std::atomic<long> pongs{0};

void countPong(CFNotificationCenterRef, void*, CFStringRef, const void*, CFDictionaryRef) {
    pongs.fetch_add(1, std::memory_order_release);
    pongs.notify_one();
}

// Spins a little first, as a waiting delivery would be taken at once, then sleeps on the futex.
void awaitChange(std::atomic<long>& count, long before) {
    for (int spin = 0; spin < 20000; ++spin) {
        if (count.load(std::memory_order_acquire) != before) return;
    }
    count.wait(before, std::memory_order_acquire);
}

// Post "ping" here; the peer's callback posts "pong"; our callback counts it and wakes the
// benchmark thread, which waits on the count: a short spin, then a futex, so that a busy
// machine's delivery threads are not starved by a spinning waiter.
void BM_NotifyRoundTrip(benchmark::State& state) {
    BenchRoot root;
    CFNotificationCenterRef center = CFNotificationCenterGetDarwinNotifyCenter();
    auto ping = NSString::string("com.kestrane.bench/ping"),
         pong = NSString::string("com.kestrane.bench/pong");
    CFNotificationCenterAddObserver(center, nullptr, countPong, pong, nullptr,
                                    CFNotificationSuspensionBehaviorCoalesce);
    Peer peer({"notify", ping->utf8(), pong->utf8()});
    if (!peer.ready()) return state.SkipWithError("the peer did not start");
    for (auto _ : state) {
        long before = pongs.load(std::memory_order_acquire);
        CFNotificationCenterPostNotification(center, ping, nullptr, nullptr, true);
        awaitChange(pongs, before);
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
