// plist_rewriter DEVICE_PATH COUNT: rewrites a settings file COUNT times, alternating between
// the two dictionaries of rewrite_variants.h, on the device root in $DUSKVEIL_ROOT.
#include <cstdlib>

#include "tests/platform/foundation/rewrite_variants.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    int count = std::atoi(argv[2]);
    for (int i = 0; i < count; ++i) {
        if (!rewriteVariant(i % 2)->writeToFile(argv[1], true)) return 1;
    }
    return 0;
}
