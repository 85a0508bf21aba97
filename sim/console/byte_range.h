// The one byte range a request for a page's file may name ("Range: bytes=0-99"): answered
// 206 with that part; a header naming several ranges is answered the whole file, once, so a
// list of overlapping ranges can never multiply the reply.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace sim::console {

struct ByteRange {
    std::size_t first = 0;
    std::size_t last = 0;  // inclusive
};

enum class RangeAnswer {
    Whole,          // no Range, several ranges, or one this server does not read: 200
    Part,           // one satisfiable range: 206
    Unsatisfiable,  // one range wholly past the end: 416
};

struct RangeDecision {
    RangeAnswer answer = RangeAnswer::Whole;
    ByteRange range;  // for Part
};

// The answer to `header` (the Range header's value, if any) for a body of `size` bytes.
RangeDecision decideRange(std::optional<std::string_view> header, std::size_t size);

}  // namespace sim::console
