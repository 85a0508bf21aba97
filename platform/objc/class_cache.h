// What a message send reads of a class without taking a lock: its method cache. The cached
// send path is inline, so this much of a class is visible; the rest of the class's record
// (name, superclass, method table) belongs to the runtime (detail/runtime_internals.h).
#pragma once

#include "platform/objc/method_cache.h"

namespace objc {

struct ClassData {
    MethodCache cache;

  protected:
    ClassData() = default;  // only the runtime makes classes, through registerClass
    ~ClassData() = default;
};

}  // namespace objc
