// Ref<T>: the owning handle of a runtime object (an intrusive strong reference).
#pragma once

#include <concepts>
#include <cstddef>
#include <utility>

#include "platform/objc/object.h"

namespace objc {

template <class T>
class Ref {
  public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}

    // Takes over a reference the caller already owns (a fresh object starts with one).
    static Ref adopt(T* object) noexcept {
        Ref ref;
        ref.object_ = object;
        return ref;
    }
    // Adds a reference of its own to an object someone else owns.
    static Ref retain(T* object) noexcept {
        if (object) object->retain();
        return adopt(object);
    }

    Ref(const Ref& other) noexcept : object_(other.object_) {
        if (object_) object_->retain();
    }
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    template <class U>
    requires std::convertible_to<U*, T*> Ref(const Ref<U>& other)
    noexcept : Ref(Ref::retain(other.get())) {}
    template <class U>
    requires std::convertible_to<U*, T*> Ref(Ref<U>&& other)
    noexcept : object_(other.leak()) {}

    Ref& operator=(Ref other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~Ref() {
        if (object_) object_->release();
    }

    T* get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    T& operator*() const noexcept { return *object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }
    operator T*() const noexcept { return object_; }

    // Gives up ownership without releasing: the caller now owns the reference.
    T* leak() noexcept { return std::exchange(object_, nullptr); }

  private:
    T* object_ = nullptr;
};

// make<T>(args...): a new object owned by the returned handle.
template <class T, class... Args>
Ref<T> make(Args&&... args) {
    return Ref<T>::adopt(new T(std::forward<Args>(args)...));
}

}  // namespace objc
