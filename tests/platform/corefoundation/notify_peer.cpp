// notify_peer: the other process of the notification tests, on the root in $DUSKVEIL_ROOT.
//   notify_peer watch NAME COUNT   observe NAME, print "ready", print "got" per delivery,
//                                  exit 0 after COUNT deliveries (status 3 after 10 s without)
//   notify_peer post NAME          post NAME once
//   notify_peer hold NAME          observe NAME, print "ready", then wait to be killed
//   notify_peer fork-hold NAME     observe NAME, print "ready", fork a child that observes NAME
//                                  too (and ends with its parent) and prints "child PID", then
//                                  wait to be killed; the parent prints "got" per delivery, the
//                                  child "child got"; the fork is made while the delivery
//                                  thread waits (see below)
//   notify_peer fork-busy NAME N   observe NAME, print "ready", and once posts of NAME arrive,
//                                  fork N children one after another while the delivery thread
//                                  runs them; each child observes NAME and ends once it has heard
//                                  a post itself. Prints "forked N" and exits 0, or "hung K" /
//                                  "deaf K" and exits 1 when child K did not end within 10 s /
//                                  heard nothing
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/corefoundation/CFNotificationCenter.h"
#include "tests/fixtures/delivery_thread.h"

namespace {

std::atomic<int> deliveries{0};
const char* heard = "got\n";  // what a delivery prints

void delivered(CFNotificationCenterRef, void*, CFStringRef, const void*, CFDictionaryRef) {
    std::fputs(heard, stdout);
    std::fflush(stdout);
    deliveries.fetch_add(1, std::memory_order_relaxed);
}

void observeWith(const std::string& name, CFNotificationCallback callback) {
    CFNotificationCenterAddObserver(CFNotificationCenterGetDarwinNotifyCenter(), nullptr, callback,
                                    NSString::string(name), nullptr,
                                    CFNotificationSuspensionBehaviorCoalesce);
}

void observe(const std::string& name) {
    observeWith(name, delivered);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
}

void countOnly(CFNotificationCenterRef, void*, CFStringRef, const void*, CFDictionaryRef) {
    deliveries.fetch_add(1, std::memory_order_relaxed);
}

bool heardWithin10s() {
    for (int i = 0; i < 1000 && deliveries.load(std::memory_order_relaxed) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return deliveries.load(std::memory_order_relaxed) > 0;
}

// The child's exit status once it ends, or -1 when it runs 15 s (it is killed then).
int exitStatusOf(pid_t child) {
    for (int i = 0; i < 1500; ++i) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
}

// Forks while the delivery thread runs posts, so that some forks land while it holds the
// centre's lock. Its callback touches nothing but an atomic count, so the child can meet no
// lock but the centre's own.
int forkWhileBusy(const std::string& name, int children) {
    observeWith(name, countOnly);
    if (!testing_support::DeliveryThread::waitingIn(::getpid())) return 5;
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    if (!heardWithin10s()) return 6;
    for (int k = 0; k < children; ++k) {
        const pid_t child = ::fork();
        if (child < 0) return 4;
        if (child == 0) {
            deliveries.store(0, std::memory_order_relaxed);
            observeWith(name, countOnly);
            ::_exit(heardWithin10s() ? 0 : 3);
        }
        const int status = exitStatusOf(child);
        if (status != 0) {
            std::printf("%s %d\n", status < 0 ? "hung" : "deaf", k);
            return 1;
        }
    }
    std::printf("forked %d\n", children);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    std::string mode = argv[1], name = argv[2];
    if (mode == "post") {
        CFNotificationCenterPostNotification(CFNotificationCenterGetDarwinNotifyCenter(),
                                             NSString::string(name), nullptr, nullptr, true);
        return 0;
    }
    if (mode == "hold") {
        observe(name);
        for (;;) ::pause();
    }
    if (mode == "fork-busy" && argc == 4) return forkWhileBusy(name, std::atoi(argv[3]));
    if (mode == "fork-hold") {
        observe(name);
        // A fork while the delivery thread starts would give the child an allocator lock held
        // by that thread under AddressSanitizer, whose allocator (unlike glibc's) is not made
        // ready for a child; the fork waits until the thread waits.
        if (!testing_support::DeliveryThread::waitingIn(::getpid())) return 5;
        std::fflush(stdout);
        const pid_t child = ::fork();
        if (child < 0) return 4;
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            heard = "child got\n";
            observeWith(name, delivered);
            std::printf("child %d\n", static_cast<int>(::getpid()));
            std::fflush(stdout);
            for (;;) ::pause();
        }
        for (;;) ::pause();
    }
    if (mode == "watch" && argc == 4) {
        int count = std::atoi(argv[3]);
        observe(name);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (deliveries.load(std::memory_order_relaxed) < count) {
            if (std::chrono::steady_clock::now() > deadline) return 3;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return 0;
    }
    return 2;
}
