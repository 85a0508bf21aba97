// "Did you mean ...": the known names closest to a mistyped one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tools {

// The number of single-character insertions, deletions, substitutions and transpositions of
// neighbours that turn `a` into `b`.
std::size_t editDistance(std::string_view a, std::string_view b);

// The names a user who typed `typed` most likely meant, closest first: those within a small
// edit distance (one edit per three characters, at least one, at most three) and those that
// `typed` begins. Empty when none is close.
std::vector<std::string> closestNames(std::string_view typed,
                                      const std::vector<std::string>& known);

}  // namespace tools
