// Objects of the runtime: every object carries its class and an intrusive reference count.
#pragma once

#include <atomic>
#include <cstdint>

namespace objc {

struct ClassData;
class Object;

}  // namespace objc

// The device's names for the runtime's handles, so code that uses them reads as it would there.
using Class = objc::ClassData*;
using id = objc::Object*;
using BOOL = bool;
inline constexpr BOOL YES = true;
inline constexpr BOOL NO = false;
inline constexpr id nil = nullptr;

namespace objc {

// The root of every runtime object. A C++ subclass that the runtime may instantiate by name
// takes its class as the only constructor argument, so that a subclass registered later
// (with no C++ type of its own) can reuse the constructor.
class Object {
  public:
    explicit Object(Class isa) noexcept : isa_(isa) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    Class isa() const noexcept { return isa_; }

    void retain() const noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
    void release() const noexcept {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    std::uint32_t retainCount() const noexcept { return refs_.load(std::memory_order_relaxed); }

  private:
    Class isa_;
    mutable std::atomic<std::uint32_t> refs_{1};
};

}  // namespace objc
