#include "sim/console/listening_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace sim::console {

Result<ListeningSocket> listenOnLoopback(int port) {
    const std::string where = "127.0.0.1:" + std::to_string(port);
    support::FileDescriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) return failure("cannot make a socket: " + std::string(std::strerror(errno)));
    const int on = 1;
    // A console ended a moment ago leaves its connections in TIME_WAIT; its port is free again.
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Accepted connections take this over: every reply leaves at once, never held back by
    // Nagle's algorithm waiting for the client's acknowledgement of the one before.
    ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (errno == EADDRINUSE)
            return failure("port " + std::to_string(port) +
                           " is in use on 127.0.0.1 (another console? --port 0 takes a free one)");
        return failure("cannot listen on " + where + ": " + std::strerror(errno));
    }
    if (::listen(fd.get(), SOMAXCONN) != 0)
        return failure("cannot listen on " + where + ": " + std::strerror(errno));
    socklen_t size = sizeof address;
    if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return failure("cannot learn the port of " + where + ": " + std::strerror(errno));
    return ListeningSocket{std::move(fd), ntohs(address.sin_port)};
}

}  // namespace sim::console
