// Where the stream sockets of a device root live and how they are addressed.
//
// Every socket is a file in "<run folder>/sockets/" (mode 0700, so no other user reaches in):
// "app-<bundle identifier>" for each booted app, "backboardd" for the user-interface daemon.
// A temporary root easily makes a host path longer than the 108 bytes of sun_path, so, as the
// notification centre does, a socket is never addressed by its full path but through its open
// folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "sim/result.h"
#include "support/socket_folder.h"

namespace sim::ipc {

// The host folder of the current root's sockets.
std::filesystem::path socketFolder();

// The socket file's name for an app; none for a bundle identifier that cannot be one file
// name (empty, "/" inside, more than 200 bytes, or starting with ".").
std::optional<std::string> appSocketName(std::string_view bundleId);
inline constexpr std::string_view kBackboarddSocketName = "backboardd";
// The mode of the sockets folder: no other user reaches in.
inline constexpr mode_t kSocketFolderMode = 0700;

// The folder is opened once and its sockets addressed through it (support/socket_folder.h),
// made with mode 0700 by whoever serves in it.
using support::socketAddressLength;
using support::SocketFolder;

// Opens the socket folder `folder` by a walk beneath the device root when it lies under the
// root (a link, file or FIFO on the way or at its place is refused, naming the path), else (a
// test's folder) beneath its own parent; makes what is missing, the folder itself with
// kSocketFolderMode, when `make`.
Result<SocketFolder> openSocketFolder(const std::filesystem::path& folder, bool make);
// Whether an open of `folder` failed only because it is not there yet (so nothing serves in
// it), not because something else stands in its way.
bool socketFolderAbsent(const std::filesystem::path& folder);

}  // namespace sim::ipc
