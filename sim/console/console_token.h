// The per-run secret of one console: made at start from the system's random source, shown to
// the person who started it (in the printed address), and carried by every state-changing
// request in the X-Duskveil-Token header.
#pragma once

#include <string>
#include <string_view>

#include "sim/result.h"

namespace sim::console {

inline constexpr std::string_view kTokenHeader = "X-Duskveil-Token";

// 32 lower-case hexadecimal digits (128 random bits). Fails when the random source fails: a
// guessable token is worse than no console.
Result<std::string> makeToken();

// Whether `given` equals `expected`, in time that does not depend on where they differ.
bool tokenMatches(std::string_view expected, std::string_view given);

}  // namespace sim::console
