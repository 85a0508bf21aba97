// injectorInit on a table of the caller's choice: the library's start runs it on the system's
// hook table; tests run it on tables of their own (an empty one included).
#pragma once

#include <span>

#include "injector/hook_table.h"

namespace duskveil {

// An active start's steps run in this order: PlacesKit loaded, the settings read, their
// change notification observed, the table installed. `afterEachStep`, when given, runs after
// each of them with `context`, so that a test can look at what the steps have done by then;
// the library's start gives none.
using InitStepWatch = void (*)(void* context);
void injectorInit(std::span<const HookEntry> table, InitStepWatch afterEachStep = nullptr,
                  void* context = nullptr);

}  // namespace duskveil
