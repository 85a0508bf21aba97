// NSNumber: a boolean, an integer or a real.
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
    static objc::Ref<NSNumber> numberWithDouble(double value);

    Kind kind() const noexcept { return kind_; }
    bool boolValue() const noexcept;  // a boolean gives itself, a number is true when not zero
    std::int64_t integerValue() const noexcept;
    double doubleValue() const noexcept;

    std::string description() const override;
    bool isEqual(const Object* other) const override;
    std::size_t hash() const override;

  private:
    Kind kind_ = Kind::Integer;
    std::int64_t integer_ = 0;
    double real_ = 0;
};

}  // namespace foundation

using foundation::NSNumber;
