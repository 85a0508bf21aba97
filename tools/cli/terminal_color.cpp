/*
 * Decides whether a stream may be coloured and wraps text in the escape codes for it; the stream
 * overload only gathers isatty, NO_COLOR and TERM for the rule.
 */
#include "tools/cli/terminal_color.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace tools {

bool colourAllowed(bool isTerminal, const char* noColor, const char* term) {
    // An unset TERM does not count as dumb; the null test must precede building the string_view.
    const bool dumb = term != nullptr && std::string_view(term) == "dumb";
    return isTerminal && !dumb && (noColor == nullptr || *noColor == '\0');
}

bool colourAllowed(std::FILE* stream) {
    return colourAllowed(::isatty(::fileno(stream)) == 1, std::getenv("NO_COLOR"),
                         std::getenv("TERM"));
}

std::string alarm(const std::string& text, bool coloured) {
    return coloured ? "\033[1;31m" + text + "\033[0m" : text;
}

}  // namespace tools
