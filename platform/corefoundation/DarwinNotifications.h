// What the device's own tools ask of the Darwin notification centre beyond the CF calls: the
// checks and places a command line needs to report a failure where CFNotificationCenter is
// silent, and whether a process observes a name, which the simulated device shows.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/corefoundation/CFNotificationCenter.h"
#include "support/result.h"

namespace corefoundation {

// Why no Darwin notification can carry `name` (it is longer than one datagram carries whole),
// or none when one can. A refused name is neither posted nor observed.
std::optional<std::string> darwinNameRefusal(std::string_view name);

// The host folder, under the current device root, where the observers of `name` keep their
// sockets. The centre makes it when it observes; a tool may make it first to say what stops it.
std::filesystem::path darwinObserverFolder(std::string_view name);
// Makes that folder, and those leading to it, by a walk beneath the device root that follows
// no link (a link or a file in the way is refused). None once it is there, else why not,
// naming the path.
support::Status makeDarwinObserverFolder(std::string_view name);

// Whether the process `pid` holds an observation of `name` on the current device root.
bool processObservesDarwinName(pid_t pid, std::string_view name);

// CFNotificationCenterAddObserver on the Darwin centre, answering what went wrong: none once
// `name` is observed, else the reason. As with the CF call, an observation whose socket cannot
// be made yet is kept and made again by the delivery thread; a refused name is not observed.
std::optional<std::string> observeDarwinName(const void* observer, CFNotificationCallback callback,
                                             std::string_view name);

}  // namespace corefoundation
