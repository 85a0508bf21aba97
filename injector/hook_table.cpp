#include "injector/hook_table.h"

#include <cstring>

namespace duskveil {

void installHookTable(std::span<const HookEntry> table) {
    const char* currentName = nullptr;
    Class cls = nullptr;
    for (const HookEntry& entry : table) {
        if (!currentName || std::strcmp(currentName, entry.className) != 0) {
            currentName = entry.className;
            cls = objc_getClass(currentName);
        }
        // Given no class, the replacement does nothing and leaves the slot empty.
        substrate::hookMessage(cls, sel_registerName(entry.selector), entry.replacement,
                               entry.signature, *entry.slot);
    }
}

}  // namespace duskveil
