// The one rule for a bundle identifier that comes from outside (a command's argument, a console
// route, a control-socket line, an Info.plist of an installed app): ASCII letters, digits, '-'
// and '.', not starting with '.', no "..", at most kLongestBundleIdentifier bytes. An id is a
// file name (the app's socket, its preference file) and a word of the line protocols, so
// anything else (a line break, a space, a '/') would let it mean something else there.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "sim/result.h"

namespace sim {

inline constexpr std::size_t kLongestBundleIdentifier = 200;

bool isBundleIdentifier(std::string_view id);

// Nothing for an id the rule takes; else an Error saying what is wrong with it, the id shown
// with its control characters escaped so the message stays one line.
Status checkBundleIdentifier(std::string_view id);

}  // namespace sim
