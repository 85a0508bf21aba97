/*
 * Sends in a loop, dropping the bytes already taken from the front, since one call may take only
 * part of them.
 */
#include "sim/ipc/socket_io.h"

#include <sys/socket.h>

#include <cerrno>

namespace sim::ipc {

bool sendAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace sim::ipc
