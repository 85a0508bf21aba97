// Command operands that name a file or, as "-", the standard input or output: the image
// commands read PNG bytes this way and write them back the same way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/commands/command.h"

namespace tools {

// "-" names the standard input as IN and the standard output as OUT.
inline constexpr const char* kStandardStream = "-";

// How an input operand is named in a message: "the standard input" or the quoted path.
std::string shownInput(const std::string& path);

// The whole of a file or of the standard input, with no cap of its own: the caller checks what
// the bytes declare (a PNG's size) before it decodes them.
Result<std::vector<std::uint8_t>> readFileOrStandardInput(const std::string& path);

// The bytes to the standard output for "-", else atomically: OUT holds its old content or the
// whole new bytes, never a part, and something at OUT that is not a regular file is refused
// rather than replaced.
Status writeFileOrStandardOutput(const std::string& path, std::string_view bytes);

}  // namespace tools
