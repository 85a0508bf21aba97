// Which apps a boot starts: every app named, each of which must be installed, or every
// installed app when none is named.
#pragma once

#include <string>
#include <vector>

#include "sim/result.h"

namespace sim::live {

// An Error when a named app is not installed or nothing is installed.
Result<std::vector<std::string>> appsToStart(const std::vector<std::string>& named);

}  // namespace sim::live
