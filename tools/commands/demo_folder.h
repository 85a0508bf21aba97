// The demo's pictures folder (`duskveil demo --out DIR`): the demo writes into a folder that is
// new, empty or holds only what an earlier demo wrote there, which it replaces; a folder holding
// anything else is refused, so that no file of the user's is overwritten or mixed in. What the
// demo wrote is listed in the folder's manifest (kDemoManifest), one name a line.
#pragma once

#include <filesystem>
#include <string_view>

#include "sim/result.h"

namespace tools {

inline constexpr std::string_view kDemoManifest = ".duskveil-demo";

// Makes `folder` ready for a run: made when missing, an earlier run's files removed. Refused
// (and left as it is) when it is no folder or holds an entry no earlier run listed.
sim::Status prepareDemoFolder(const std::filesystem::path& folder);
// Lists everything in `folder` as the demo's own, for the next run.
sim::Status recordDemoFolder(const std::filesystem::path& folder);

}  // namespace tools
