// The integer, date and key values that libplist 2.2 keeps but whose interface cannot hand over.
//
// libplist keeps an integer as 64 bits and a byte length (16 for an unsigned value past
// INT64_MAX, 8 otherwise), but plist_get_uint_val answers the bits alone, so 2^64 - 1 and -1
// come back alike. It keeps a date as a double of seconds since 2001, but plist_get_date_val
// answers 32-bit seconds, which hold only 1933 to 2069, and a truncated fraction. A dictionary
// key's text is handed over only as a copy (plist_get_key_val), which a read of a small file
// pays for every key. All three are read here from the node's own value record (libplist 2.2's
// layout, checked once on nodes made through the public interface); when the check fails
// (another libplist), these answer nullopt and the caller treats the value as one it cannot
// carry exactly, or takes the copy.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/foundation/PlistNode.h"

namespace foundation::detail {

struct PlistInteger {
    std::uint64_t bits;
    bool unsignedBeyondSigned;  // the value is bits as unsigned, past INT64_MAX
};

// For a PLIST_UINT node.
std::optional<PlistInteger> exactInteger(plist_t node);
// For a PLIST_DATE node: seconds since 2001-01-01T00:00:00Z.
std::optional<double> exactDate(plist_t node);
// For a PLIST_KEY node: its text, held by the node (plist_get_key_val hands over a copy).
std::optional<std::string_view> keyText(plist_t node);

}  // namespace foundation::detail
