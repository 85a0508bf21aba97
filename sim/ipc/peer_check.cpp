/*
 * Asks the kernel who is at the other end of a socket, and tests for a live server by connecting
 * and hanging up at once.
 */
#include "sim/ipc/peer_check.h"

#include <sys/socket.h>
#include <unistd.h>

namespace sim::ipc {

std::optional<PeerCredentials> peerCredentials(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials) {
        return std::nullopt;
    }
    return PeerCredentials{credentials.uid, credentials.pid};
}

bool peerIsThisUser(int fd) {
    std::optional<PeerCredentials> peer = peerCredentials(fd);
    // A peer whose credentials cannot be read counts as another user.
    return peer && peer->uid == ::geteuid();
}

bool connectionAnswers(const SocketFolder& folder, std::string_view name) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address = folder.addressOf(name);
    // This succeeds as soon as the connection is queued on a listening socket, even before the
    // server accepts it.
    bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address),
                             socketAddressLength(address)) == 0;
    ::close(fd);
    return answers;
}

}  // namespace sim::ipc
