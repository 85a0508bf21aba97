/*
 * Wraps alarm text in escape codes and decides when that is allowed, the stream overload feeding
 * isatty and NO_COLOR to the rule.
 */
#include "tools/cli/terminal_colour.h"

#include <unistd.h>

#include <cstdlib>

namespace tools {

bool colourAllowed(bool isTerminal, const char* noColor) {
    return isTerminal && (noColor == nullptr || *noColor == '\0');
}

bool colourAllowed(std::FILE* stream) {
    return colourAllowed(::isatty(::fileno(stream)) == 1, std::getenv("NO_COLOR"));
}

std::string alarm(const std::string& text, bool coloured) {
    return coloured ? "\033[1;31m" + text + "\033[0m" : text;
}

}  // namespace tools
