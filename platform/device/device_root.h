// The device root: the folder of this machine under which every absolute device path lands.
//
// The root is chosen, in this order, by setRoot() (the command line's --root), by the
// environment variable DUSKVEIL_ROOT, or else a per-user default under $XDG_DATA_HOME
// (~/.local/share when unset). setRoot() also exports DUSKVEIL_ROOT, so the processes that
// this one starts run on the same device.
//
// A root that rootRefusal() refuses (empty, or the machine's own "/") is never used: setRoot()
// and root() throw RootRefused before any path under it is formed, so nothing is written there.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/device/root_refusal.h"
#include "support/open_beneath.h"

namespace device {

// A root that cannot be used; what() says why and what to do.
class RootRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::filesystem::path root();
// The root as text, for callers that only hand it to a system call (see hostPathText).
std::string rootText();
void setRoot(const std::filesystem::path& root);
std::filesystem::path defaultRoot();

// The host path of a device path such as "/var/mobile/Library/Preferences/x.plist", or none
// when the path is not absolute or would leave the root (a ".." component).
std::optional<std::filesystem::path> hostPath(std::string_view devicePath);
// The same host path as text, for callers that only hand it to a system call: making a
// std::filesystem::path splits the text into a path per component, which costs several times
// the join (every app's start forms a handful of these).
std::optional<std::string> hostPathText(std::string_view devicePath);

// Opens a device path under the root by support::openBeneath: no link inside the root is
// followed but the device's own, "/User" (a link to "/var/mobile", read as that), and only a
// file of the kind asked for. The descriptor, or a message naming the host path.
support::Result<support::FileDescriptor> openOnDevice(std::string_view devicePath,
                                                      const support::BeneathOpen& how);

// A host path as a walk beneath the root takes it: the root and the path under it (the device's
// own link "/User" read as "/var/mobile") when the path lies under the root; else (a folder of
// a test's, outside any device) the path's parent and its name.
struct BeneathPlace {
    std::filesystem::path base;  // opened as it is
    std::string relative;        // walked beneath it
};
BeneathPlace placeBeneathRoot(const std::filesystem::path& hostPath);

// The run folder, where live processes keep their sockets and pid files.
inline constexpr std::string_view kRunFolder = "/var/run/duskveil";

}  // namespace device
