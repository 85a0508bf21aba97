/*
 * Registers the root class together with its one runtime method on first use, and lets callers
 * describe, compare and query an object that may be none or may not derive from NSObject.
 */
#include "platform/objc/nsobject.h"

#include <cstdio>

namespace objc {

namespace {
BOOL respondsToSelectorImp(id self, SEL, SEL asked) {
    return respondsToSelector(self, asked);
}
}  // namespace

Class NSObject::staticClass() {
    // The initialiser runs once even when threads race, so staticClass() never returns the class
    // before respondsToSelector: is on it.
    static Class cls = [] {
        Class c = registerClass("NSObject", nullptr, factoryFor<NSObject>());
        addMethod<BOOL, SEL>(c, "respondsToSelector:", respondsToSelectorImp);
        return c;
    }();
    return cls;
}

std::string NSObject::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return std::string("<") + className(isa()) + ": " + address + ">";
}

std::string describe(const Object* object) {
    if (!object) return "(null)";
    if (auto* ns = dynamic_cast<const NSObject*>(object)) return ns->description();
    return std::string("<") + className(object->isa()) + ">";
}

bool isEqual(const Object* a, const Object* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    // Only `a` is asked, and an Object that is not an NSObject equals only itself.
    auto* ns = dynamic_cast<const NSObject*>(a);
    return ns ? ns->isEqual(b) : false;
}

BOOL respondsToSelector(const Object* object, SEL sel) {
    return object && class_respondsToSelector(object->isa(), sel);
}

}  // namespace objc
