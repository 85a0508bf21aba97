// A tiny Super/Sub/Sub2 hierarchy with unique names per test, as the runtime's own tests build.
#pragma once

#include <string>

#include "platform/objc/nsobject.h"

namespace objc::testing {

struct Hierarchy {
    Class super;
    Class sub;
    Class sub2;
};

inline Hierarchy makeHierarchy(const std::string& prefix) {
    Class super = registerClass(prefix + "Super", NSObject::staticClass(), factoryFor<NSObject>());
    Class sub = registerClass(prefix + "Sub", super);
    Class sub2 = registerClass(prefix + "Sub2", sub);
    return {super, sub, sub2};
}

}  // namespace objc::testing
