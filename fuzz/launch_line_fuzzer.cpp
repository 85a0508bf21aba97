// The app host reads its commands line by line from whoever drives it, so the line parser sees
// any bytes at all. Beyond not crashing, it must keep what the host relies on: an over-long
// line is refused whole, a trailing carriage return changes nothing, and whatever a parsed
// command carries came from the line itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sim/apps/protocol/command_parser.h"

namespace {

using sim::apps::Command;
using sim::apps::ParseResult;

// A broken promise of the parser: stop so libFuzzer keeps the input.
void require(bool holds) {
    if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view line(reinterpret_cast<const char*>(data), size);
    ParseResult result = sim::apps::parseCommand(line);

    if (size > sim::apps::kMaxLineLength) require(!result.ok());

    // "line\r" is the same command as "line" (a client on a CRLF terminal).
    if (size < sim::apps::kMaxLineLength && (line.empty() || line.back() != '\r')) {
        std::string withReturn(line);
        withReturn += '\r';
        require(sim::apps::parseCommand(withReturn) == result);
    }

    if (const Command* command = result ? &*result : nullptr) {
        // A parsed command never holds more text than the line gave.
        std::visit(
            [&](const auto& c) {
                using C = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<C, sim::apps::SendCommand>) {
                    require(c.selector.size() <= size && c.objectId.size() <= size);
                    require(c.argument.has_value() == (c.selector.back() == ':'));
                } else if constexpr (std::is_same_v<C, sim::apps::NewCommand>) {
                    require(!c.className.empty() && c.className.size() <= size);
                } else if constexpr (std::is_same_v<C, sim::apps::SnapshotCommand>) {
                    require(!c.path.empty() && c.path.size() <= size);
                }
            },
            *command);
    }
    return 0;
}
