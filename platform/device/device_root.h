// The device root: the folder of this machine under which every absolute device path lands.
//
// The root is chosen, in this order, by setRoot() (the command line's --root), by the
// environment variable DUSKVEIL_ROOT, or else a per-user default under $XDG_DATA_HOME
// (~/.local/share when unset). setRoot() also exports DUSKVEIL_ROOT, so the processes that
// this one starts run on the same device.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace device {

std::filesystem::path root();
void setRoot(const std::filesystem::path& root);
std::filesystem::path defaultRoot();

// The host path of a device path such as "/var/mobile/Library/Preferences/x.plist", or none
// when the path is not absolute or would leave the root (a ".." component).
std::optional<std::filesystem::path> hostPath(std::string_view devicePath);

// The run folder, where live processes keep their sockets and pid files.
inline constexpr std::string_view kRunFolder = "/var/run/duskveil";

}  // namespace device
