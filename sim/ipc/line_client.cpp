/*
 * Makes a client connection in steps that each have their own kind of failure: the folder, the
 * socket, the connect, then the user at the other end. A connected client sends lines and reads
 * answers over one descriptor, with pending_ handed to each read in turn. Answers carry no mark of
 * their request, so only their order ties the two together.
 */
#include "sim/ipc/line_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "sim/ipc/peer_check.h"
#include "sim/ipc/socket_address.h"
#include "sim/ipc/socket_io.h"
#include "support/timed_line_read.h"

namespace sim::ipc {

Result<LineClient, ConnectFailure> LineClient::connect(const std::filesystem::path& folderPath,
                                                       const std::string& name) {
    Result<SocketFolder> folder = openSocketFolder(folderPath, false);
    // A folder that is not there yet means nothing serves in it, so it counts as NoSocket and not
    // as a refusal.
    if (!folder) {
        if (socketFolderAbsent(folderPath)) return ConnectFailure(ConnectFailure::NoSocket);
        return ConnectFailure(ConnectFailure::FolderRefused, std::move(folder).error().message);
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return ConnectFailure(ConnectFailure::CannotReach);
    // The client holds the descriptor from here on, so the returns below do not close it by hand.
    LineClient client(fd);
    sockaddr_un address = folder->addressOf(name);
    int result;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address),
                           socketAddressLength(address));
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        if (errno == ENOENT) return ConnectFailure(ConnectFailure::NoSocket);
        if (errno == ECONNREFUSED) {
            // A server renames its socket into place only once it listens: a refusal means
            // the process that made it is gone.
            ::unlinkat(folder->fd(), name.c_str(), 0);
            return ConnectFailure(ConnectFailure::StaleSocket);
        }
        return ConnectFailure(ConnectFailure::CannotReach);
    }
    if (!peerIsThisUser(fd)) return ConnectFailure(ConnectFailure::WrongOwner);
    return client;
}

bool LineClient::send(const std::string& line) {
    return sendAll(fd_.get(), line + "\n");
}

std::optional<std::string> LineClient::readLine(std::chrono::milliseconds timeout) {
    // The flag is dropped: a caller gets the same empty result for a closed connection and for a
    // timeout.
    bool ended = false;
    return support::readLineWithin(fd_.get(), pending_, timeout, ended);
}

std::optional<std::string> LineClient::request(const std::string& line,
                                               std::chrono::milliseconds timeout) {
    if (!send(line)) return std::nullopt;
    return readLine(timeout);
}

}  // namespace sim::ipc
