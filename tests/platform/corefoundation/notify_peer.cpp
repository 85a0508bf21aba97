// notify_peer: the other process of the notification tests, on the root in $DUSKVEIL_ROOT.
//   notify_peer watch NAME COUNT   observe NAME, print "ready", print "got" per delivery,
//                                  exit 0 after COUNT deliveries (status 3 after 10 s without)
//   notify_peer post NAME          post NAME once
//   notify_peer hold NAME          observe NAME, print "ready", then wait to be killed
//   notify_peer fork-hold NAME     observe NAME, print "ready", fork a child that observes NAME
//                                  too (and ends with its parent) and prints "child PID", then
//                                  wait to be killed; the parent prints "got" per delivery, the
//                                  child "child got"
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/corefoundation/CFNotificationCenter.h"

namespace {

std::atomic<int> deliveries{0};
const char* heard = "got\n";  // what a delivery prints

void delivered(CFNotificationCenterRef, void*, CFStringRef, const void*, CFDictionaryRef) {
    std::fputs(heard, stdout);
    std::fflush(stdout);
    deliveries.fetch_add(1, std::memory_order_relaxed);
}

void observe(const std::string& name) {
    auto text = NSString::string(name);
    CFNotificationCenterAddObserver(CFNotificationCenterGetDarwinNotifyCenter(), nullptr, delivered,
                                    text, nullptr, CFNotificationSuspensionBehaviorCoalesce);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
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
    if (mode == "fork-hold") {
        observe(name);
        std::fflush(stdout);
        const pid_t child = ::fork();
        if (child < 0) return 4;
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            heard = "child got\n";
            auto text = NSString::string(name);
            CFNotificationCenterAddObserver(CFNotificationCenterGetDarwinNotifyCenter(), nullptr,
                                            delivered, text, nullptr,
                                            CFNotificationSuspensionBehaviorCoalesce);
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
