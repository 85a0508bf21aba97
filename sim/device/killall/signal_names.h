// Signals as killall names them on its command line: a number ("9") or a name with or
// without "SIG" ("KILL", "SIGKILL"), upper case.
#pragma once

#include <optional>
#include <string_view>

namespace sim {

std::optional<int> parseSignal(std::string_view text);

}  // namespace sim
