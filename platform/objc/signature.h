// Method signatures: the C++ function type of an implementation, recorded when a method is
// registered and compared on every send and every replacement.
#pragma once

#include <string>
#include <type_traits>
#include <typeinfo>

#include "platform/objc/object.h"
#include "platform/objc/selector.h"

namespace objc {

// The type-erased form of an implementation, as the runtime stores it.
using IMP = void (*)();

template <class R, class... Args>
using TypedImp = R (*)(id, SEL, Args...);

namespace detail {
struct SignatureRecord;
// The one record for a function type, found by its mangled name, so that equal signatures
// are the same pointer in every shared object of the process.
const SignatureRecord* internSignature(const std::type_info& type);
}  // namespace detail

class Signature {
  public:
    template <class R, class... Args>
    static Signature of() noexcept {
        static const detail::SignatureRecord* record =
            detail::internSignature(typeid(TypedImp<R, Args...>));
        return Signature(record);
    }

    bool operator==(const Signature& other) const noexcept { return record_ == other.record_; }
    // Readable form, e.g. "void (*)(objc::Object*, objc::Selector const*, bool)".
    std::string pretty() const;

  private:
    explicit Signature(const detail::SignatureRecord* record) noexcept : record_(record) {}
    const detail::SignatureRecord* record_;
};

namespace detail {

// Object arguments travel as `id` whatever their static C++ type, as in the device's runtime,
// so a send with an NSString* meets a method registered with id.
template <class T>
struct MessageArg {
    using type = std::decay_t<T>;
    static type pass(T value) { return value; }
};
template <class T>
requires std::is_convertible_v<T, const Object*> &&
    (!std::is_same_v<std::decay_t<T>, std::nullptr_t>)struct MessageArg<T> {
    using type = id;
    static id pass(const T& value) {
        return const_cast<Object*>(static_cast<const Object*>(value));
    }
};
template <>
struct MessageArg<std::nullptr_t> {
    using type = id;
    static id pass(std::nullptr_t) { return nil; }
};

}  // namespace detail
}  // namespace objc
