// The runtime's records of classes and methods. Their layout is visible so that the cached
// send path can be inline; only the runtime and the method-replacement layer change them.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/objc/method_cache.h"
#include "platform/objc/signature.h"

namespace objc {

// Makes an instance of a class: the C++ constructor that serves the class and its subclasses.
using Factory = Object* (*)(Class);

struct ClassData {
    MethodCache cache;
    std::string name;
    Class superclass = nullptr;
    Factory factory = nullptr;
    // Guarded by runtimeMutex(); never shrinks, and a Method never moves once added.
    std::unordered_map<SEL, std::unique_ptr<Method>> methods;
    std::vector<Class> subclasses;
};

namespace detail {

// One lock serialises every change to the class tree and every slow lookup. Functions whose
// name ends in Locked expect it to be held.
std::mutex& runtimeMutex();
const Method* lookupUncachedLocked(Class cls, SEL sel);
Method* ownMethodLocked(Class cls, SEL sel);
Method* addMethodLocked(Class cls, SEL sel, IMP imp, const Signature& signature);
void flushCachesLocked(Class cls);

}  // namespace detail
}  // namespace objc
