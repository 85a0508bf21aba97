// Class methods, such as +[GMSMapStyle styleWithJSONString:error:].
//
// The runtime keeps no metaclasses. A class method lives in its class's own method table
// under the selector's name with a leading "+", so it is inherited and cached like any method
// and can never be confused with an instance method of the same name. Its implementation
// receives the class that the message was sent to, which may be a subclass.
//
// sendToClass<R>(cls, "name:", args...) answers zero/none when the class is none or has no
// such class method, as a message to none does; a send whose signature differs from the
// method's stops the process, as for instance methods.
#pragma once

#include <string>
#include <string_view>

#include "platform/objc/runtime.h"

namespace objc {

template <class R, class... Args>
using ClassImp = R (*)(Class, SEL, Args...);

// The selector under which the class method `name` is kept.
inline SEL classSelector(std::string_view name) {
    return sel_registerName(std::string("+").append(name));
}

template <class R, class... Args>
bool addClassMethod(Class cls, std::string_view name, ClassImp<R, Args...> imp) {
    return addMethod(cls, classSelector(name), reinterpret_cast<IMP>(imp),
                     Signature::of<R, Class, Args...>());
}

template <class R, class... Args>
R sendToClass(Class cls, std::string_view name, Args&&... args) {
    using Imp = ClassImp<R, typename detail::MessageArg<Args>::type...>;
    SEL sel = classSelector(name);
    const Method* method = lookupMethod(cls, sel);
    if (!method) return detail::zeroResult<R>();
    detail::checkSignature(cls, sel, method->signature,
                           Signature::of<R, Class, typename detail::MessageArg<Args>::type...>());
    auto imp = reinterpret_cast<Imp>(method->imp.load(std::memory_order_acquire));
    return imp(cls, sel, detail::MessageArg<Args>::pass(std::forward<Args>(args))...);
}

}  // namespace objc
