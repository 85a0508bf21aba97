// An open folder of Unix sockets, and the addresses of the sockets inside it.
//
// A host path under a temporary device root easily passes the 108 bytes of sun_path, so a
// socket is never addressed by its full path: its folder is opened once and the socket named
// "/proc/self/fd/<folder descriptor>/<file>", which the kernel resolves through the open folder
// whatever the path's length. The notification centre's folders and the device's stream
// sockets are both addressed this way.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/file_descriptor.h"

namespace support {

class SocketFolder {
  public:
    // Opens an existing folder; none when it cannot be opened (errno says why). Text, so that
    // an app's start, which keeps its folder as text, forms no path to open it.
    static std::optional<SocketFolder> open(const std::string& folder);
    // Makes the folder's parents as needed and the folder itself with `mode` (an existing
    // folder keeps its own), then opens it; none when it cannot be opened.
    static std::optional<SocketFolder> openOrMake(const std::filesystem::path& folder, mode_t mode);

    int fd() const { return fd_.get(); }
    // The address of the socket `file` in this folder.
    sockaddr_un addressOf(std::string_view file) const { return addressIn(fd_.get(), file); }
    // The same for any open folder descriptor.
    static sockaddr_un addressIn(int folderFd, std::string_view file);

  private:
    explicit SocketFolder(int fd) : fd_(fd) {}
    FileDescriptor fd_;
};

// The length of an address made by addressOf, as bind, connect and sendto take it.
socklen_t socketAddressLength(const sockaddr_un& address);

}  // namespace support
