// NSRange: a span of characters (UTF-16 code units), as the device's text classes count them.
#pragma once

#include <cstddef>
#include <limits>

using NSUInteger = std::size_t;

inline constexpr NSUInteger NSNotFound = std::numeric_limits<std::ptrdiff_t>::max();

struct NSRange {
    NSUInteger location = 0;
    NSUInteger length = 0;
    friend bool operator==(const NSRange&, const NSRange&) = default;
};

inline constexpr NSRange NSMakeRange(NSUInteger location, NSUInteger length) {
    return {location, length};
}
inline constexpr NSUInteger NSMaxRange(NSRange range) {
    return range.location + range.length;
}
