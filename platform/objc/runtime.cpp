/*
 * Keeps the class tree, the method tables and the signature records that message sends rely on.
 * registerClass links a new record under its superclass; addMethod and replaceMethod change a
 * method table and then flush the caches of that class and of everything below it.
 * lookupAndFillCache searches up the superclasses and caches the outcome, found or not. Changes to
 * classes and methods happen under runtimeMutex(), while the plain superclass walks take no lock,
 * since a record's name, superclass and factory are set before the class is published.
 */
#include "platform/objc/runtime.h"

#include <cxxabi.h>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/objc/detail/runtime_internals.h"
#include "platform/objc/method_replacement.h"

namespace objc {

namespace {

// Both members hold the same classes and change together under runtimeMutex(); std::less<> lets
// byName be searched with a string_view without building a string.
struct Registry {
    std::map<std::string, Class, std::less<>> byName;
    std::vector<Class> inOrder;
};

// Classes, like selectors, live for the whole process.
Registry& registry() {
    static auto* instance = new Registry;
    return *instance;
}

}  // namespace

namespace detail {

struct SignatureRecord {
    std::string mangled;
};

// Equal type names yield the same record, even from different type_info objects, and records are
// never freed, so the pointer stays valid.
const SignatureRecord* internSignature(const std::type_info& type) {
    static auto* mutex = new std::mutex;
    static auto* records = new std::map<std::string, std::unique_ptr<SignatureRecord>, std::less<>>;
    std::lock_guard lock(*mutex);
    const char* name = type.name();
    if (*name == '*') ++name;  // the compiler marks names that are local to one object file
    auto& record = (*records)[name];
    if (!record) record.reset(new SignatureRecord{name});
    return record.get();
}

}  // namespace detail

std::string Signature::pretty() const {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence the free below; when it fails, the
    // mangled name is used.
    char* demangled = abi::__cxa_demangle(record_->mangled.c_str(), nullptr, nullptr, &status);
    std::string text = status == 0 && demangled ? demangled : record_->mangled;
    std::free(demangled);
    return text;
}

namespace detail {

support::CheckedMutex& runtimeMutex() {
    static auto* mutex = new support::CheckedMutex;
    return *mutex;
}

Method* ownMethodLocked(Class cls, SEL sel) {
    runtimeMutex().assertHeld();
    auto& methods = recordOf(cls).methods;
    auto it = methods.find(sel);
    return it == methods.end() ? nullptr : it->second.get();
}

const Method* lookupUncachedLocked(Class cls, SEL sel) {
    runtimeMutex().assertHeld();
    for (Class c = cls; c; c = recordOf(c).superclass) {
        if (const Method* method = ownMethodLocked(c, sel)) return method;
    }
    return nullptr;
}

// The caller must first make sure that cls has no method of its own for sel: emplace would keep
// the existing one, and the returned pointer would refer to a destroyed Method.
Method* addMethodLocked(Class cls, SEL sel, IMP imp, const Signature& signature) {
    runtimeMutex().assertHeld();
    auto method = std::unique_ptr<Method>(new Method{sel, {imp}, signature});
    Method* added = method.get();
    recordOf(cls).methods.emplace(sel, std::move(method));
    // The class and its subclasses may have cached sel as missing, or a superclass's
    // implementation of it.
    flushCachesLocked(cls);
    return added;
}

void flushCachesLocked(Class cls) {
    runtimeMutex().assertHeld();
    cls->cache.flushLocked();
    for (Class sub : recordOf(cls).subclasses) flushCachesLocked(sub);
}

void signatureMismatch(Class cls, SEL sel, const Signature& method, const Signature& given,
                       SignatureUse use) {
    const char* format =
        use == SignatureUse::Send
            ? "objc: message -[%s %s] sent with signature %s, but the method has %s\n"
            : "objc: replacement for -[%s %s] has signature %s, but the method has "
              "%s\n";
    std::fprintf(stderr, format, className(cls), sel_getName(sel), given.pretty().c_str(),
                 method.pretty().c_str());
    std::abort();
}

}  // namespace detail

Class registerClass(std::string_view name, Class superclass, Factory factory) {
    std::lock_guard lock(detail::runtimeMutex());
    Registry& r = registry();
    // The first registration of a name stands: a later one gets that class back, and its
    // superclass and factory are ignored.
    if (auto it = r.byName.find(name); it != r.byName.end()) return it->second;
    auto* record = new detail::ClassRecord;  // classes are never unregistered
    record->name = std::string(name);
    record->superclass = superclass;
    record->factory = factory;
    // This link lets a flush of the superclass reach the new class's cache.
    if (superclass) detail::recordOf(superclass).subclasses.push_back(record);
    r.byName.emplace(record->name, record);
    r.inOrder.push_back(record);
    return record;
}

bool addMethod(Class cls, SEL sel, IMP imp, const Signature& signature) {
    if (!cls || !sel || !imp) return false;
    std::lock_guard lock(detail::runtimeMutex());
    if (detail::ownMethodLocked(cls, sel)) return false;
    detail::addMethodLocked(cls, sel, imp, signature);
    return true;
}

bool replaceMethod(Class cls, SEL sel, IMP replacement, const Signature& signature,
                   std::atomic<IMP>& previous) {
    using detail::SignatureUse;
    if (!cls || !sel || !replacement) return false;
    std::lock_guard lock(detail::runtimeMutex());
    if (Method* own = detail::ownMethodLocked(cls, sel)) {
        detail::checkSignature(cls, sel, own->signature, signature, SignatureUse::Replacement);
        // The slot is filled before the replacement is published, so a thread that reaches
        // the replacement always finds its previous implementation.
        previous.store(own->imp.load(std::memory_order_acquire), std::memory_order_release);
        // The Method object stays in place, so a sender holding a pointer to it, as sendToClass
        // does, can load the new implementation.
        own->imp.store(replacement, std::memory_order_release);
        // Cache entries copy implementations: drop every copy of the one replaced.
        detail::flushCachesLocked(cls);
        return true;
    }
    const Method* inherited = detail::lookupUncachedLocked(cls, sel);
    if (!inherited) return false;
    detail::checkSignature(cls, sel, inherited->signature, signature, SignatureUse::Replacement);
    // This is the inherited implementation as of now: if the superclass's method is replaced
    // later, `previous` still holds the older one.
    previous.store(inherited->imp.load(std::memory_order_acquire), std::memory_order_release);
    detail::addMethodLocked(cls, sel, replacement, signature);
    return true;
}

namespace detail {

// The lock covers both the search and the insertion. Otherwise a replacement could flush the cache
// between the two, and the old implementation would then be cached after the flush and stay there.
const MethodCache::Entry* lookupAndFillCache(Class cls, SEL sel) {
    std::lock_guard lock(runtimeMutex());
    // A class that does not implement sel gets a negative entry, so that a repeated
    // unrecognised message is a hit too.
    return cls->cache.insertLocked(sel, lookupUncachedLocked(cls, sel));
}

}  // namespace detail

Ref<Object> createInstance(Class cls) {
    for (Class c = cls; c; c = detail::recordOf(c).superclass) {
        // The nearest factory up the chain is used but is given cls, not c: for a class B without
        // a factory under A, A's factory receives B. The new object starts with one reference,
        // which adopt takes over.
        if (Factory factory = detail::recordOf(c).factory) return Ref<Object>::adopt(factory(cls));
    }
    return nullptr;
}

const char* className(Class cls) {
    return cls ? detail::recordOf(cls).name.c_str() : "nil";
}

Class superclassOf(Class cls) {
    return cls ? detail::recordOf(cls).superclass : nullptr;
}

bool isKindOf(const Object* object, Class cls) {
    if (!object || !cls) return false;
    for (Class c = object->isa(); c; c = detail::recordOf(c).superclass) {
        if (c == cls) return true;
    }
    return false;
}

// Returns a copy made under the lock, in registration order, so the caller can iterate while other
// threads register classes.
std::vector<Class> allClasses() {
    std::lock_guard lock(detail::runtimeMutex());
    return registry().inOrder;
}

}  // namespace objc

Class objc_getClass(std::string_view name) {
    std::lock_guard lock(objc::detail::runtimeMutex());
    auto& byName = objc::registry().byName;
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
}

BOOL class_respondsToSelector(Class cls, SEL sel) {
    return objc::lookupMethod(cls, sel) != nullptr;
}

const char* class_getName(Class cls) {
    return objc::className(cls);
}

Class object_getClass(const objc::Object* object) {
    return object ? object->isa() : nullptr;
}
