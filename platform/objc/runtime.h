// The object runtime: classes registered by name, method tables, cached lookup and message send.
//
// Lookup is cache -> the class's own methods -> the superclass chain, and a hit fills the
// receiving class's cache. The cached path takes no lock: a cache is a table published through
// an atomic pointer, and a method's implementation is an atomic word, so replacing a method
// while other threads send it is safe. Every change to a method table flushes the caches of
// that class and of its subclasses.
//
// A message to none answers zero/none. A message that the receiver's class does not implement
// also answers zero/none: an app whose class lacks a selector that injected code sends goes on
// running, which is what injected code relies on. A send whose signature differs from the
// method's recorded one stops the process with a message naming both.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/objc/class_cache.h"
#include "platform/objc/method.h"
#include "platform/objc/object.h"
#include "platform/objc/ref.h"
#include "platform/objc/selector.h"
#include "platform/objc/signature.h"

namespace objc {

// Makes an instance of a class: the C++ constructor that serves the class and its subclasses.
using Factory = Object* (*)(Class);

template <class T>
Factory factoryFor() {
    return [](Class cls) -> Object* { return new T(cls); };
}

// Registers a class under `name`. Registering a name that exists answers the existing class.
Class registerClass(std::string_view name, Class superclass, Factory factory = nullptr);

// Adds `imp` as the class's own method for `sel`; false when the class already has one.
bool addMethod(Class cls, SEL sel, IMP imp, const Signature& signature);

template <class R, class... Args>
bool addMethod(Class cls, SEL sel, TypedImp<R, Args...> imp) {
    return addMethod(cls, sel, reinterpret_cast<IMP>(imp), Signature::of<R, Args...>());
}
template <class R, class... Args>
bool addMethod(Class cls, std::string_view name, TypedImp<R, Args...> imp) {
    return addMethod(cls, sel_registerName(name), imp);
}

namespace detail {
const MethodCache::Entry* lookupAndFillCache(Class cls, SEL sel);

// The cache entry for a message `sel` to an instance of `cls`: a lock-free hit, or the slow
// lookup that fills the cache.
inline const MethodCache::Entry* cachedEntry(Class cls, SEL sel) {
    const MethodCache::Entry* entry = cls->cache.find(sel);
    return entry ? entry : lookupAndFillCache(cls, sel);
}
}  // namespace detail

// The method that a message `sel` to an instance of `cls` runs, or none.
inline const Method* lookupMethod(Class cls, SEL sel) {
    if (!cls) return nullptr;
    const MethodCache::Entry* entry = detail::cachedEntry(cls, sel);
    return entry->imp ? entry->method : nullptr;
}

// A new instance of the class through the nearest factory up its chain; none without one.
Ref<Object> createInstance(Class cls);

const char* className(Class cls);
Class superclassOf(Class cls);
bool isKindOf(const Object* object, Class cls);

// Every registered class, in registration order (for tools that list what a process holds).
std::vector<Class> allClasses();

// obj as a T when its class is T's class or a subclass of it, else none.
template <class T>
T* cast(Object* object) {
    return object && isKindOf(object, T::staticClass()) ? static_cast<T*>(object) : nullptr;
}

namespace detail {
enum class SignatureUse { Send, Replacement };
[[noreturn]] void signatureMismatch(Class cls, SEL sel, const Signature& method,
                                    const Signature& given, SignatureUse use);

// The one signature check of the runtime: a send or a replacement whose signature differs from
// the method's recorded one is a programming error that stops the process with a message
// naming both, instead of calling a function through the wrong type.
inline void checkSignature(Class cls, SEL sel, const Signature& method, const Signature& given,
                           SignatureUse use = SignatureUse::Send) {
    if (!(method == given)) [[unlikely]]
        signatureMismatch(cls, sel, method, given, use);
}

template <class R>
R zeroResult() {
    if constexpr (!std::is_void_v<R>) return R{};
}

// Everything but the cached hit: a message to none, a miss, an unimplemented selector, and
// the signature check's failure. Kept out of line so that the hit stays a handful of loads
// and a jump.
template <class R, class... Args>
[[gnu::noinline]] R sendSlow(id self, SEL sel, Args... args) {
    if (!self) return zeroResult<R>();
    Class cls = self->isa();
    const MethodCache::Entry* entry = cachedEntry(cls, sel);
    if (!entry->imp) return zeroResult<R>();
    checkSignature(cls, sel, entry->signature, Signature::of<R, Args...>());
    return reinterpret_cast<TypedImp<R, Args...>>(entry->imp)(self, sel, args...);
}

template <class R, class... Args>
inline R sendTyped(id self, SEL sel, Args... args) {
    if (self) [[likely]] {
        const MethodCache::Entry* entry = self->isa()->cache.find(sel);
        if (entry && entry->imp && entry->signature == Signature::of<R, Args...>()) [[likely]] {
            return reinterpret_cast<TypedImp<R, Args...>>(entry->imp)(self, sel, args...);
        }
    }
    return sendSlow<R, Args...>(self, sel, args...);
}
}  // namespace detail

// send<R>(receiver, selector, args...): an ordinary message. Object arguments travel as id.
template <class R, class... Args>
R send(const Object* self, SEL sel, Args&&... args) {
    return detail::sendTyped<R, typename detail::MessageArg<Args>::type...>(
        const_cast<Object*>(self), sel,
        detail::MessageArg<Args>::pass(std::forward<Args>(args))...);
}
template <class R, class... Args>
R send(const Object* self, std::string_view selector, Args&&... args) {
    return send<R>(self, sel_registerName(selector), std::forward<Args>(args)...);
}

}  // namespace objc

// The device's names.
Class objc_getClass(std::string_view name);
BOOL class_respondsToSelector(Class cls, SEL sel);
const char* class_getName(Class cls);
Class object_getClass(const objc::Object* object);
