// The runtime's own records and lock, for the runtime's own files only. Users register
// classes, add and replace methods and send messages through runtime.h and
// method_replacement.h, which keep these records consistent.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/objc/class_cache.h"
#include "platform/objc/method.h"
#include "platform/objc/runtime.h"
#include "support/checked_mutex.h"

namespace objc::detail {

// Everything the runtime keeps about a class beside the cache that sends read.
struct ClassRecord : ClassData {
    std::string name;
    Class superclass = nullptr;
    Factory factory = nullptr;
    // Guarded by runtimeMutex(); never shrinks, and a Method never moves once added.
    std::unordered_map<SEL, std::unique_ptr<Method>> methods;
    std::vector<Class> subclasses;
};

// Every Class is a ClassRecord: registerClass makes nothing else.
inline ClassRecord& recordOf(Class cls) {
    return static_cast<ClassRecord&>(*cls);
}

// One lock serialises every change to the class tree and every slow lookup. Functions whose
// name ends in Locked expect it to be held, and debug builds check that they are.
support::CheckedMutex& runtimeMutex();
const Method* lookupUncachedLocked(Class cls, SEL sel);
Method* ownMethodLocked(Class cls, SEL sel);
Method* addMethodLocked(Class cls, SEL sel, IMP imp, const Signature& signature);
void flushCachesLocked(Class cls);

}  // namespace objc::detail
