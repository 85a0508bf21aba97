#include "platform/substrate/substrate.h"

#include <cstdio>
#include <cstdlib>

#include "platform/objc/class_data.h"

namespace substrate {

namespace {
[[noreturn]] void replacementMismatch(Class cls, SEL sel, const objc::Signature& method,
                                      const objc::Signature& replacement) {
    std::fprintf(stderr,
                 "substrate: replacement for -[%s %s] has signature %s, but the method has %s\n",
                 objc::className(cls), sel_getName(sel), replacement.pretty().c_str(),
                 method.pretty().c_str());
    std::abort();
}
}  // namespace

void hookMessage(Class cls, SEL sel, objc::IMP replacement, const objc::Signature& signature,
                 std::atomic<objc::IMP>& slot) {
    if (!cls || !sel || !replacement) return;
    std::lock_guard lock(objc::detail::runtimeMutex());
    if (objc::Method* own = objc::detail::ownMethodLocked(cls, sel)) {
        if (!(own->signature == signature))
            replacementMismatch(cls, sel, own->signature, signature);
        // The slot is filled before the replacement is published, so a thread that reaches
        // the replacement always finds its previous implementation.
        slot.store(own->imp.load(std::memory_order_acquire), std::memory_order_release);
        own->imp.store(replacement, std::memory_order_release);
        // Cache entries copy implementations: drop every copy of the one replaced.
        objc::detail::flushCachesLocked(cls);
        return;
    }
    const objc::Method* inherited = objc::detail::lookupUncachedLocked(cls, sel);
    if (!inherited) return;
    if (!(inherited->signature == signature)) {
        replacementMismatch(cls, sel, inherited->signature, signature);
    }
    slot.store(inherited->imp.load(std::memory_order_acquire), std::memory_order_release);
    objc::detail::addMethodLocked(cls, sel, replacement, signature);
}

}  // namespace substrate
