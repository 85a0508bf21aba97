// Where the stream sockets of a device root live and how they are addressed.
//
// Every socket is a file in "<run folder>/sockets/" (mode 0700, so no other user reaches in):
// "app-<bundle identifier>" for each booted app, "backboardd" for the user-interface daemon.
// A temporary root easily makes a host path longer than the 108 bytes of sun_path, so, as the
// notification centre does, a socket is never addressed by its full path: the folder is opened
// and the socket named "/proc/self/fd/<folder descriptor>/<file>".
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/file_descriptor.h"

namespace sim::ipc {

// The host folder of the current root's sockets.
std::filesystem::path socketFolder();

// The socket file's name for an app; none for a bundle identifier that cannot be one file
// name (empty, "/" inside, more than 200 bytes, or starting with ".").
std::optional<std::string> appSocketName(std::string_view bundleId);
inline constexpr std::string_view kBackboarddSocketName = "backboardd";

// An open folder, closed with its owner; addresses of sockets inside it.
class SocketFolder {
  public:
    // Opens the folder, creating it with mode 0700 when `create`. None when it cannot be opened.
    static std::optional<SocketFolder> open(const std::filesystem::path& folder, bool create);

    int fd() const { return fd_.get(); }
    sockaddr_un addressOf(std::string_view file) const;

  private:
    explicit SocketFolder(int fd) : fd_(fd) {}
    support::FileDescriptor fd_;
};

socklen_t addressLength(const sockaddr_un& address);

}  // namespace sim::ipc
