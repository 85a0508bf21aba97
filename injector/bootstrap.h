// The initialiser's steps on a table of the caller's choice: injectorInit runs them on the
// system's hook table; tests run them on tables of their own (an empty one included).
#pragma once

#include <span>

#include "injector/hook_table.h"

namespace duskveil {

void initialise(std::span<const HookEntry> table);

}  // namespace duskveil
