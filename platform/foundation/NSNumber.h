// NSNumber: a boolean, an integer or a real. Integers cover the signed and the unsigned 64-bit
// ranges, as the device's numbers do.
#pragma once

#include <cstdint>

#include "platform/objc/nsobject.h"

namespace foundation {

class NSNumber : public objc::NSObject {
  public:
    enum class Kind { Boolean, Integer, Real };

    static Class staticClass();
    explicit NSNumber(Class cls = staticClass()) : NSObject(cls) {}

    static objc::Ref<NSNumber> numberWithBool(bool value);
    static objc::Ref<NSNumber> numberWithInteger(std::int64_t value);
    static objc::Ref<NSNumber> numberWithUnsignedLongLong(std::uint64_t value);
    static objc::Ref<NSNumber> numberWithDouble(double value);

    Kind kind() const noexcept { return kind_; }
    bool boolValue() const noexcept;  // a boolean gives itself, a number is true when not zero
    // An unsigned value past INT64_MAX answers its bits as signed, as the device's does.
    std::int64_t integerValue() const noexcept;
    std::uint64_t unsignedLongLongValue() const noexcept;
    // True for an integer past INT64_MAX, which only unsignedLongLongValue gives whole.
    bool isUnsignedBeyondSigned() const noexcept { return unsigned_; }
    double doubleValue() const noexcept;

    std::string description() const override;
    bool isEqual(const Object* other) const override;
    std::size_t hash() const override;

  private:
    Kind kind_ = Kind::Integer;
    std::int64_t integer_ = 0;
    bool unsigned_ = false;  // integer_ holds the bits of a value past INT64_MAX
    double real_ = 0;
};

}  // namespace foundation

using foundation::NSNumber;
