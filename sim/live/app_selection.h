// Which apps a boot starts: every app named, each of which must be installed, or every
// installed app when none is named.
#pragma once

#include <string>
#include <vector>

#include "sim/result.h"

namespace sim::live {

// An Error when a named app is not a bundle identifier or not installed, or nothing is
// installed. Of the installed apps, those whose identifier is no bundle identifier are left
// out (see appsSkipped): one app put there by hand must not keep the device from booting.
Result<std::vector<std::string>> appsToStart(const std::vector<std::string>& named);

// Why each installed app that appsToStart leaves out is left out, one line each, naming the
// app's folder.
std::vector<std::string> appsSkipped();

}  // namespace sim::live
