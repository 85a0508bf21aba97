// Where the observers of one Darwin notification name keep their sockets.
//
// Layout: "<run folder>/notify/<folder of the name>/<pid>-<n>", one datagram socket per
// observation. A name may hold "/" and be long, so it is encoded into one safe folder name:
// "n-" and the name's bytes in hexadecimal when that is short, else "h-" and a 64-bit hash of
// the name (two names sharing a folder is harmless: every datagram carries the whole name and
// a receiver checks it). No name can reach outside its folder.
//
// A socket in a name's folder is addressed through the open folder (support/socket_folder.h),
// since a host path under a temporary root easily exceeds the 108 bytes of sun_path. The
// folder is opened and made by a walk beneath the device root (support::SocketFolder), so a
// link planted in the run folder never leads an observation or a post out of the device.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace corefoundation::detail {

// The folder's own name for a notification name (one path component, no "/", no "..").
std::string folderNameFor(std::string_view notificationName);

// The host folder of a name under the current device root.
std::filesystem::path notifyFolderFor(std::string_view notificationName);
// The same as text, as an observation keeps it (see device::hostPathText).
std::string notifyFolderTextFor(std::string_view notificationName);

// The run folder's path beneath the device root, and a name's folder's path beneath it.
std::string_view runFolderBeneathRoot();
std::string notifyFolderBeneathRun(std::string_view notificationName);
// The name's folder's path beneath the device root: the run folder's, then the above.
std::string notifyFolderBeneathRoot(std::string_view notificationName);

}  // namespace corefoundation::detail
