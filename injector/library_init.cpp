// The Duskveil library's initialiser: runs injectorInit once, when the library is loaded.
#include "injector/Duskveil.h"

namespace {
[[gnu::constructor]] void duskveilLoaded() {
    duskveil::injectorInit();
}
}  // namespace
