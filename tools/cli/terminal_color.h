// Colour on the command line: only on a terminal that shows it (never TERM=dumb, the
// terminal of editors' shells and of scripts run by `script`), and never when NO_COLOR is set
// to anything but the empty text (https://no-color.org).
#pragma once

#include <cstdio>
#include <string>

namespace tools {

// The rule itself, for a stream that is or is not a terminal and the values of NO_COLOR and
// TERM (nullptr when unset).
bool colourAllowed(bool isTerminal, const char* noColor, const char* term = nullptr);
// The rule for this process's `stream`.
bool colourAllowed(std::FILE* stream);

// `text` in bold red when `coloured`, else as it is.
std::string alarm(const std::string& text, bool coloured);

}  // namespace tools
