// What an app pays at start for the injector, active (the full hook table) and inert (no
// per-app key), against one read of the settings file (settings_read_bench.cpp); and what one
// post costs with twenty observers, against one observer.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "bench/app_root.h"
#include "injector/Duskveil.h"
#include "injector/bootstrap.h"
#include "platform/corefoundation/CFNotificationCenter.h"
#include "platform/foundation/NSString.h"

namespace {

using bench::AppRoot;

// The runs keep one observation's socket each, hundreds in all, where an app holds one. A
// process with several threads grows its descriptor table only after an RCU grace period
// (tens of milliseconds), which those sockets would meet at every power of two and an app's
// start does not: the table is grown once, before the runs, to the size they reach.
void growDescriptorTable() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur < 2) return;
    const int highest = static_cast<int>(std::min<rlim_t>(8192, limit.rlim_cur - 1));
    if (int high = ::fcntl(0, F_DUPFD_CLOEXEC, highest); high >= 0) ::close(high);
}

// Every run registers one more observer and chains one more replacement on each hooked
// method, as a second load of the library would; a fixed count keeps both bounded.
void BM_InjectorInit(benchmark::State& state) {
    AppRoot root;
    root.writeSettings(true);
    growDescriptorTable();
    for (auto _ : state) duskveil::injectorInit(duskveil::hookTable());
}
BENCHMARK(BM_InjectorInit)->Iterations(400);

void BM_InertInit(benchmark::State& state) {
    AppRoot root;
    root.writeSettings(false);
    for (auto _ : state) duskveil::injectorInit(duskveil::hookTable());
}
BENCHMARK(BM_InertInit);

void countDelivery(CFNotificationCenterRef, void*, CFStringRef, const void*, CFDictionaryRef) {}

// One post to N observers of this process (one socket each); the delivery thread drains them.
void BM_NotifyFanout(benchmark::State& state) {
    AppRoot root;
    const auto name =
        NSString::string("com.example.hardening.fanout/" + std::to_string(state.range(0)));
    CFNotificationCenterRef center = CFNotificationCenterGetDarwinNotifyCenter();
    for (int i = 0; i < state.range(0); ++i) {
        CFNotificationCenterAddObserver(center, nullptr, countDelivery, name.get(), nullptr,
                                        CFNotificationSuspensionBehaviorCoalesce);
    }
    for (auto _ : state)
        CFNotificationCenterPostNotification(center, name.get(), nullptr, nullptr, true);
}
BENCHMARK(BM_NotifyFanout)->Arg(1)->Arg(20)->UseRealTime();

}  // namespace
