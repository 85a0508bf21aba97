// Where the observers of one Darwin notification name keep their sockets, and how a socket in
// that folder is addressed.
//
// Layout: "<run folder>/notify/<folder of the name>/<pid>-<n>", one datagram socket per
// observation. A name may hold "/" and be long, so it is encoded into one safe folder name:
// "n-" and the name's bytes in hexadecimal when that is short, else "h-" and a 64-bit hash of
// the name (two names sharing a folder is harmless: every datagram carries the whole name and
// a receiver checks it). No name can reach outside its folder.
//
// A host path under a temporary root easily exceeds the 108 bytes of sun_path, so sockets are
// never addressed by their full path: the folder is opened, and the socket is named
// "/proc/self/fd/<folder descriptor>/<file>", which the kernel resolves through the open folder
// whatever its length.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/file_descriptor.h"

namespace corefoundation::detail {

// The folder's own name for a notification name (one path component, no "/", no "..").
std::string folderNameFor(std::string_view notificationName);

// The host folder of a name under the current device root.
std::filesystem::path notifyFolderFor(std::string_view notificationName);
// The same as text, as an observation keeps it (see device::hostPathText).
std::string notifyFolderTextFor(std::string_view notificationName);

// An open folder, closed with its owner.
class OpenFolder {
  public:
    // Opens the folder, creating it (and its parents) first when `create` is true.
    static std::optional<OpenFolder> open(const std::string& folder, bool create);
    int fd() const { return fd_.get(); }
    // The address of the socket `file` in this folder, through /proc/self/fd.
    sockaddr_un addressOf(std::string_view file) const { return addressIn(fd_.get(), file); }
    // The same for any open folder descriptor.
    static sockaddr_un addressIn(int folderFd, std::string_view file);

  private:
    explicit OpenFolder(int fd) : fd_(fd) {}
    support::FileDescriptor fd_;
};

// The length of an address made by addressOf, as bind and sendto take it.
socklen_t addressLength(const sockaddr_un& address);

}  // namespace corefoundation::detail
