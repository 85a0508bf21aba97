// Who is at the other end of a Unix stream socket, and whether a socket still has a server.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>

#include "sim/ipc/socket_address.h"

namespace sim::ipc {

// The peer's user and process (SO_PEERCRED); none when the kernel does not say.
struct PeerCredentials {
    uid_t uid;
    pid_t pid;
};
std::optional<PeerCredentials> peerCredentials(int fd);

// True when the peer runs as this process's effective user.
bool peerIsThisUser(int fd);

// True when a server listens at `name` in the folder (a connection is accepted).
bool connectionAnswers(const SocketFolder& folder, std::string_view name);

}  // namespace sim::ipc
