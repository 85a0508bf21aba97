/*
 * Tests an id against the rule and words the refusal. isBundleIdentifier alone decides;
 * checkBundleIdentifier asks it first, then goes through the same conditions only to find the
 * reason.
 */
#include "sim/device/bundle_identifier.h"

#include <algorithm>

namespace sim {

namespace {

bool allowed(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
}

std::string shown(std::string_view id) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    // Cut at the limit, so an over-long id cannot swell the message.
    for (char c : id.substr(0, kLongestBundleIdentifier)) {
        // Unsigned, as bytes from 0x80 up could otherwise be negative and pass for control
        // characters. A line break, 0x0a, has the halves 0 and 10 and becomes "\x0a".
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            text += std::string{'\\', 'x', kDigits[byte >> 4], kDigits[byte & 15]};
        else
            text += c;
    }
    if (id.size() > kLongestBundleIdentifier) text += "...";
    return text;
}

}  // namespace

bool isBundleIdentifier(std::string_view id) {
    // The test for empty comes first because front() needs a character.
    return !id.empty() && id.size() <= kLongestBundleIdentifier && id.front() != '.' &&
           id.find("..") == std::string_view::npos && std::all_of(id.begin(), id.end(), allowed);
}

Status checkBundleIdentifier(std::string_view id) {
    if (isBundleIdentifier(id)) return {};
    std::string why;
    if (id.empty())
        why = "it is empty";
    else if (id.size() > kLongestBundleIdentifier)
        why = "it is longer than " + std::to_string(kLongestBundleIdentifier) + " bytes";
    else if (id.front() == '.')
        why = "it starts with '.'";
    else if (id.find("..") != std::string_view::npos)
        why = "it holds \"..\"";
    else
        why = "only letters, digits, '-' and '.' may be in one";
    return usageError("'" + shown(id) + "' is not a bundle identifier (" + why + ")");
}

}  // namespace sim
