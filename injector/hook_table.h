// The hook table: which methods are replaced, by what, and where each keeps the implementation
// it replaced.
//
// An entry names its class and selector, the replacement and its own slot. Entries of one
// class stand together: installation looks each class up once, and the class found (or none)
// serves all of its entries. A class that is absent, or that lacks a selector, leaves that
// entry's slot empty and its replacement unused; the other entries are installed all the
// same. Installation works on whatever a table holds, an empty one included.
#pragma once

#include <atomic>
#include <span>

#include "platform/objc/runtime.h"
#include "platform/substrate/substrate.h"

namespace duskveil {

struct HookEntry {
    const char* className;
    const char* selector;
    objc::IMP replacement;
    objc::Signature signature;
    std::atomic<objc::IMP>* slot;
};

// An entry whose replacement and slot agree on the method's signature (checked at compile time).
template <class R, class... Args>
HookEntry hook(const char* className, const char* selector, objc::TypedImp<R, Args...> replacement,
               substrate::Imp<R, Args...>& slot) {
    return {className, selector, reinterpret_cast<objc::IMP>(replacement),
            objc::Signature::of<R, Args...>(), &slot.raw()};
}

void installHookTable(std::span<const HookEntry> table);

}  // namespace duskveil
