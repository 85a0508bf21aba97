#include "support/timed_line_read.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace support {

std::optional<std::string> readLineWithin(int fd, std::string& pending,
                                          std::chrono::milliseconds timeout, bool& ended) {
    ended = false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Where the search for the line's end goes on: a long line (a frame's pixels) comes in
    // many reads, and each read's bytes are searched once, not the whole line again.
    std::size_t searched = 0;
    for (;;) {
        if (std::size_t end = pending.find('\n', searched); end != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return line;
        }
        if (fd < 0) return std::nullopt;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() < 0) return std::nullopt;
        pollfd watched{fd, POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        char chunk[65536];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ended = true;
            return std::nullopt;
        }
        searched = pending.size();
        pending.append(chunk, static_cast<std::size_t>(n));
    }
}

}  // namespace support
