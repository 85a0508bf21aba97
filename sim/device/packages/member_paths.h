// Where a package member lands on the device, judged by its name alone: the checks that keep
// every member under the device root whatever the archive says.
#pragma once

#include <string>
#include <string_view>

#include "sim/result.h"

namespace sim::packages {

// Whether `text` holds a byte below 0x20 (NUL and line breaks among them) or DEL.
bool holdsControlCharacter(std::string_view text);
// `text` with every such byte (and the backslash) written as an escape, "\x0a", fit for a
// message of one line.
std::string printable(std::string_view text);

// The device path ("/Library/x.plist") of a member stored as "./Library/x.plist" (or without
// the "./"); "/" for the archive's own top folder. An Error for a name that is absolute, holds
// a ".." component or a control character, or is empty.
Result<std::string> memberDevicePath(std::string_view stored);

// The target a link at `linkDevicePath` should hold on this machine so that it means what
// the package means on the device and stays inside the root: always relative to the link's
// folder, in plain form (leading ".." only); an absolute target is a device path. An Error
// when the target is empty or climbs above the device's top folder.
Result<std::string> linkTargetWithinRoot(std::string_view linkDevicePath, std::string_view target);

}  // namespace sim::packages
