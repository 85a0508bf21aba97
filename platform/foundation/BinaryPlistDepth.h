// A linear check of how deeply a binary property list nests, made before libplist parses it.
//
// libplist 2.2 parses binary property lists recursively and checks for cycles by searching the
// whole path at every level, so a 1 MiB file nested 150,000 deep costs half a minute and tens of
// MiB of stack. The settings file is read by every app at start; walking the object table
// ourselves, without recursion, refuses such a file in microseconds.
#pragma once

#include <cstddef>
#include <string_view>

namespace foundation::detail {

// True when `bytes` is a structurally sound binary property list whose containers nest at most
// `maxDepth` levels (the top object is level 1), whose references form no cycle, and whose
// dictionary keys hold no NUL character (on which libplist 2.2 aborts the process).
bool binaryPlistNestsWithin(std::string_view bytes, std::size_t maxDepth);

}  // namespace foundation::detail
