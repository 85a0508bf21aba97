// notify_bench_peer: the second process of the round-trip benchmarks.
//   notify_bench_peer notify PING PONG     answers each Darwin notification PING by posting PONG
//   notify_bench_peer datagram SOCKET      binds a datagram socket at SOCKET and sends every
//                                          datagram back to its sender
// Prints "ready" once it answers; runs until killed.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/corefoundation/CFNotificationCenter.h"

namespace {

CFStringRef pong = nullptr;

void answer(CFNotificationCenterRef center, void*, CFStringRef, const void*, CFDictionaryRef) {
    CFNotificationCenterPostNotification(center, pong, nullptr, nullptr, true);
}

void ready() {
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
}

int echoDatagrams(const char* path) {
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    ::unlink(path);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 1;
    ready();
    char buffer[256];
    for (;;) {
        sockaddr_un from{};
        socklen_t fromLength = sizeof from;
        ssize_t got = ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from),
                                 &fromLength);
        if (got > 0)
            ::sendto(fd, buffer, static_cast<std::size_t>(got), 0,
                     reinterpret_cast<sockaddr*>(&from), fromLength);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "datagram" && argc == 3) return echoDatagrams(argv[2]);
    if (mode == "notify" && argc == 4) {
        pong = NSString::string(argv[3]).leak();  // lives for the process
        CFNotificationCenterAddObserver(CFNotificationCenterGetDarwinNotifyCenter(), nullptr,
                                        answer, NSString::string(argv[2]), nullptr,
                                        CFNotificationSuspensionBehaviorCoalesce);
        ready();
        for (;;) ::pause();
    }
    return 2;
}
