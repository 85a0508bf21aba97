// An open folder of Unix sockets, and the addresses of the sockets inside it.
//
// A host path under a temporary device root easily passes the 108 bytes of sun_path, so a
// socket is never addressed by its full path: its folder is opened once and the socket named
// "/proc/self/fd/<folder descriptor>/<file>", which the kernel resolves through the open folder
// whatever the path's length. The notification centre's folders and the device's stream
// sockets are both addressed this way.
//
// A socket folder lies in a tree others may write into (a device root), so it is opened, and
// made, by a walk beneath a base folder (support/open_beneath.h): no link on the way is
// followed, ".." is refused, and a file, FIFO or link where the folder should be is an error
// naming the path, never a folder elsewhere that a socket would be bound in or sent to.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "support/file_descriptor.h"
#include "support/result.h"

namespace support {

// An open answers the socket folder, or an error naming its path and what is wrong there.
class SocketFolder {
  public:
    // Holds an open folder descriptor.
    explicit SocketFolder(FileDescriptor fd) : fd_(std::move(fd)) {}

    // Opens the existing folder `relative` beneath the folder `base` (opened as it is).
    static Result<SocketFolder> open(const std::filesystem::path& base, std::string_view relative);
    // The same, making what is missing on the way: folders leading to it with mode 0777 (less
    // the umask, as mkdir -p makes them) and the folder itself with `mode` (an existing folder
    // keeps its own).
    static Result<SocketFolder> openOrMake(const std::filesystem::path& base,
                                           std::string_view relative, mode_t mode);
    // The same beneath a folder already open (`baseFolder`, named `base` in messages).
    static Result<SocketFolder> openOrMakeAt(int baseFolder, const std::filesystem::path& base,
                                             std::string_view relative, mode_t mode);

    int fd() const { return fd_.get(); }
    // The address of the socket `file` in this folder.
    sockaddr_un addressOf(std::string_view file) const { return addressIn(fd_.get(), file); }
    // The same for any open folder descriptor.
    static sockaddr_un addressIn(int folderFd, std::string_view file);

  private:
    FileDescriptor fd_;
};

// The length of an address made by addressOf, as bind, connect and sendto take it.
socklen_t socketAddressLength(const sockaddr_un& address);

}  // namespace support
