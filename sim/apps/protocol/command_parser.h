// The parser of the app host's line protocol: one line of text in, one command or one error
// out. Pure: it touches nothing but its argument, so it can be tested as a table and fuzzed.
#pragma once

#include <string>
#include <string_view>

#include "sim/apps/protocol/command.h"
#include "sim/result.h"

namespace sim::apps {

// A command, or the usage error that says what is wrong with the line.
using ParseResult = sim::Result<Command>;

// Lines longer than this are refused whole: the host never holds an unbounded line.
inline constexpr std::size_t kMaxLineLength = 64 * 1024;
// The answer to a line longer than that.
inline constexpr std::string_view kLineTooLongAnswer =
    R"({"ok":false,"error":"the line is too long"})";

// Parses one line, without its line break (a trailing carriage return is ignored).
// Words are separated by spaces or tabs. Class names are identifiers, selectors are
// identifiers with colons, object ids are "v" and a positive number. A selector takes an
// argument exactly when it has one colon, at its end; selectors of more arguments are refused.
// Strings are double-quoted, with the escapes \" \\ \n \t \r, and must be valid UTF-8;
// numbers are written as JSON writes them; an argument "v2" names an object by its id.
ParseResult parseCommand(std::string_view line);

}  // namespace sim::apps
