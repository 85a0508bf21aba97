// Colour on the command line: only on a terminal, and never when NO_COLOR is set to anything
// but the empty text (https://no-color.org).
#pragma once

#include <cstdio>
#include <string>

namespace tools {

// The rule itself, for a stream that is or is not a terminal and the value of NO_COLOR
// (nullptr when unset).
bool colourAllowed(bool isTerminal, const char* noColor);
// The rule for this process's `stream`.
bool colourAllowed(std::FILE* stream);

// `text` in bold red when `coloured`, else as it is.
std::string alarm(const std::string& text, bool coloured);

}  // namespace tools
