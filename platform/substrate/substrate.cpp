#include "platform/substrate/substrate.h"

#include "platform/objc/method_replacement.h"

namespace substrate {

void hookMessage(Class cls, SEL sel, objc::IMP replacement, const objc::Signature& signature,
                 std::atomic<objc::IMP>& slot) {
    // Nothing to replace (no class, no method in the chain) leaves the slot empty, as the
    // runtime leaves it.
    objc::replaceMethod(cls, sel, replacement, signature, slot);
}

}  // namespace substrate
