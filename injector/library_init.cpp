// The Duskveil library's start: injectorInit runs once, when the library is loaded. It is
// placed in the library's initialiser array itself, so the start goes by that one name.
#include "injector/Duskveil.h"

namespace {
[[gnu::used, gnu::section(".init_array")]] void (*const runAtLoad)() = duskveil::injectorInit;
}  // namespace
