// NSObject: the root class. Every runtime-visible C++ type derives from it and names its class
// through a static `staticClass()`, registered on first use.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/objc/runtime.h"

namespace objc {

class NSObject : public Object {
  public:
    static Class staticClass();
    explicit NSObject(Class cls = staticClass()) noexcept : Object(cls) {}

    // What "%@" prints for this object: "<ClassName: 0x...>" unless a class says otherwise.
    virtual std::string description() const;
    // Value equality; identity unless a class says otherwise. Equal objects hash equally.
    virtual bool isEqual(const Object* other) const { return other == this; }
    virtual std::size_t hash() const { return std::hash<const void*>{}(this); }
};

// The description of any object, "(null)" for none, as "%@" prints it.
std::string describe(const Object* object);
// isEqual: between two objects, either of which may be none (none equals only none).
bool isEqual(const Object* a, const Object* b);

// respondsToSelector: on any object; none answers NO.
BOOL respondsToSelector(const Object* object, SEL sel);

}  // namespace objc

using objc::NSObject;
