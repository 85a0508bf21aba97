// injectorInit on a table of the caller's choice: the library's start runs it on the system's
// hook table; tests run it on tables of their own (an empty one included).
#pragma once

#include <span>

#include "injector/hook_table.h"

namespace duskveil {

void injectorInit(std::span<const HookEntry> table);

}  // namespace duskveil
