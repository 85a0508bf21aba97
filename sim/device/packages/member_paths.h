// Where a package member lands on the device, judged by its name alone: the checks that keep
// every member under the device root whatever the archive says.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sim::packages {

// The device path ("/Library/x.plist") of a member stored as "./Library/x.plist" (or without
// the "./"); "/" for the archive's own top folder. None, with `why` set, for a name that is
// absolute, holds a ".." component, or is empty.
std::optional<std::string> memberDevicePath(std::string_view stored, std::string& why);

// The target a link at `linkDevicePath` should hold on this machine so that it means what
// the package means on the device and stays inside the root: always relative to the link's
// folder, in plain form (leading ".." only); an absolute target is a device path. None, with
// `why` set, when the target climbs above the device's top folder.
std::optional<std::string> linkTargetWithinRoot(std::string_view linkDevicePath,
                                                std::string_view target, std::string& why);

}  // namespace sim::packages
