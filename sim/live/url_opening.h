// Opening a URL on the booted device, as `simctl openurl` and the system's openURL: do: the
// URL goes to the installed app that claims its scheme (CFBundleURLTypes), which is launched
// first when it is not running; the device's log records who opened what in which app.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "sim/device/simulated_apps.h"
#include "sim/result.h"

namespace sim::live {

// The URL's scheme (the text before its first ':'), when it is one.
std::optional<std::string> schemeOf(const std::string& url);

// The first installed app, in folder order, whose URL types list the scheme (any case).
std::optional<SimulatedApp> appClaiming(const std::string& scheme);

struct OpenedURL {
    SimulatedApp app;
    pid_t pid = 0;
    bool launched = false;  // it was not running and was started for the URL
};

// Hands `url` to the app that claims it; `by` names the opener for the log ("openurl",
// "Settings"). An Error when the URL has no scheme, nobody claims it, or the device is not
// booted.
Result<OpenedURL> openURLOnDevice(const std::string& url, const std::string& by);

}  // namespace sim::live
