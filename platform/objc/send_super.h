// sendSuper<R>(superclass, self, selector, args...): a message that starts its lookup at the
// given class, as `[super ...]` does; an override uses it to run the behaviour it overrides.
#pragma once

#include <atomic>

#include "platform/objc/method.h"
#include "platform/objc/runtime.h"

namespace objc {

template <class R, class... Args>
R sendSuper(Class superclass, const Object* self, SEL sel, Args&&... args) {
    using Typed = TypedImp<R, typename detail::MessageArg<Args>::type...>;
    const Method* method = lookupMethod(superclass, sel);
    if (!self || !method) return detail::zeroResult<R>();
    detail::checkSignature(superclass, sel, method->signature,
                           Signature::of<R, typename detail::MessageArg<Args>::type...>());
    auto imp = reinterpret_cast<Typed>(method->imp.load(std::memory_order_acquire));
    return imp(const_cast<Object*>(self), sel,
               detail::MessageArg<Args>::pass(std::forward<Args>(args))...);
}

}  // namespace objc
