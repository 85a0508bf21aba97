// Method replacement that keeps the previous implementation (Cydia Substrate's MSHookMessageEx).
//
// MSHookMessageEx(class, selector, replacement, slot):
// - no class: nothing happens and the slot stays empty;
// - the class implements the selector: its implementation is replaced and the slot holds the
//   one that ran before;
// - the class only inherits it: the replacement is added to that class alone, and the slot
//   holds the inherited implementation found now; the superclass and its other subclasses
//   keep theirs;
// - no class in the chain has it: nothing happens and the slot stays empty, so no
//   replacement can ever call an empty slot.
// Replacing a method that was replaced before chains: the new slot holds the earlier
// replacement. A replacement whose signature differs from the method's stops the process.
#pragma once

#include <atomic>

#include "platform/objc/runtime.h"

namespace substrate {

// The slot that holds a replaced implementation. Calling it runs that implementation directly
// ("Previous"): it never goes through a lookup, so it never re-enters a replacement.
template <class R, class... Args>
class Imp {
  public:
    using Function = objc::TypedImp<R, Args...>;

    constexpr Imp() noexcept = default;
    Imp(const Imp&) = delete;
    Imp& operator=(const Imp&) = delete;

    R operator()(id self, SEL cmd, Args... args) const { return function()(self, cmd, args...); }
    Function function() const noexcept {
        return reinterpret_cast<Function>(raw_.load(std::memory_order_acquire));
    }
    explicit operator bool() const noexcept {
        return raw_.load(std::memory_order_acquire) != nullptr;
    }

    std::atomic<objc::IMP>& raw() noexcept { return raw_; }

  private:
    std::atomic<objc::IMP> raw_{nullptr};
};

// The type-erased form behind the typed front.
void hookMessage(Class cls, SEL sel, objc::IMP replacement, const objc::Signature& signature,
                 std::atomic<objc::IMP>& slot);

}  // namespace substrate

// The typed front: a replacement whose signature differs from its slot's does not compile.
template <class R, class... Args>
void MSHookMessageEx(Class cls, SEL sel, objc::TypedImp<R, Args...> replacement,
                     substrate::Imp<R, Args...>* slot) {
    substrate::hookMessage(cls, sel, reinterpret_cast<objc::IMP>(replacement),
                           objc::Signature::of<R, Args...>(), slot->raw());
}
