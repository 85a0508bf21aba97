// What an app pays at start for the injector, active (the full hook table) and inert (no
// per-app key), against one read of the settings file (settings_read_bench.cpp); and what one
// post costs with twenty observers, against one observer.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>

#include "bench/app_root.h"
#include "bench/bare_read.h"
#include "injector/Duskveil.h"
#include "injector/bootstrap.h"
#include "platform/corefoundation/CFNotificationCenter.h"
#include "platform/corefoundation/NotifyFolder.h"
#include "platform/device/private_frameworks.h"
#include "platform/foundation/NSString.h"
#include "platform/objc/method_replacement.h"
#include "support/socket_folder.h"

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

// Undoes what a start left behind, as far as the runtime allows, so that the next start is an
// app's first: the observation closed (its socket gone from the folder), every replaced method
// given back the implementation its slot holds and the slot emptied, the state zeroed. What
// stays: PlacesKit's library (a loaded library is never unloaded, and its classes stay
// registered), the notification centre's delivery thread with its wait and folder watch, the
// runtime's interned selectors and class table, and what the kernel and the allocator keep warm.
void undoStart() {
    const auto name = NSString::string(duskveil::kSettingsChangedNotification);
    CFNotificationCenterRemoveObserver(CFNotificationCenterGetDarwinNotifyCenter(), nullptr,
                                       name.get(), nullptr);
    for (const duskveil::HookEntry& entry : duskveil::hookTable()) {
        objc::IMP previous = entry.slot->exchange(nullptr);
        if (!previous) continue;
        std::atomic<objc::IMP> replacement{nullptr};
        objc::replaceMethod(objc_getClass(entry.className), sel_registerName(entry.selector),
                            previous, entry.signature, replacement);
    }
    duskveil::nightModeState.nightMode.store(false);
    duskveil::nightModeState.followNoctis.store(false);
    duskveil::nightModeState.mapStyleClass.store(nullptr);
}

// One app's start with nothing left from an earlier one (see undoStart): the two settings
// reads, PlacesKit's bundle (its Info.plist parsed anew, since bundles are not kept between
// starts), one observation's socket in a folder that holds no other, the eighteen
// replacements. Only the start itself is timed.
void BM_InjectorInitOnce(benchmark::State& state) {
    AppRoot root;
    root.writeSettings(true);
    duskveil::injectorInit(duskveil::hookTable());  // PlacesKit loaded, as it stays
    undoStart();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        duskveil::injectorInit(duskveil::hookTable());
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        undoStart();
    }
}
BENCHMARK(BM_InjectorInitOnce)->UseManualTime();

// The part of a start no build of it can do without, in bare calls: the two settings reads and
// PlacesKit's Info.plist read, one socket bound in the change notification's folder (through
// the opened folder, whose host path is longer than a socket address holds, as the centre binds
// it) and the folder closed. Over the baseline, it is the least the start's ratio can be on this
// machine; a start over it is what the product adds. The socket is closed and removed untimed.
void BM_StartSystemFloor(benchmark::State& state) {
    AppRoot root;
    root.writeSettings(true);
    duskveil::injectorInit(duskveil::hookTable());  // lays out the notification's folder
    undoStart();
    const std::string settings = root.hostSettingsFile().string();
    const std::string placesKit =
        device::hostPath(std::string(device::kPlacesKitPath) + "/Info.plist")->string();
    const std::string folder =
        corefoundation::detail::notifyFolderFor(duskveil::kSettingsChangedNotification).string();
    std::string bytes;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const std::string* file : {&settings, &placesKit, &settings})
            ::plist_free(bench::readPropertyListBare(*file, bytes));
        const int folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const sockaddr_un address = support::SocketFolder::addressIn(folderFd, "floor");
        benchmark::DoNotOptimize(::bind(socket, reinterpret_cast<const sockaddr*>(&address),
                                        support::socketAddressLength(address)));
        ::close(folderFd);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        ::close(socket);
        ::unlink((folder + "/floor").c_str());
    }
}
BENCHMARK(BM_StartSystemFloor)->UseManualTime();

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
