#include "platform/foundation/NSNumber.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>

namespace foundation {

Class NSNumber::staticClass() {
    static Class cls =
        objc::registerClass("NSNumber", NSObject::staticClass(), objc::factoryFor<NSNumber>());
    return cls;
}

objc::Ref<NSNumber> NSNumber::numberWithBool(bool value) {
    // Numbers never change once made, so the two booleans are made once and shared, as the
    // device shares its own: reading a settings file of switches allocates none.
    static NSNumber* const shared[2] = {[] {
                                            auto number = objc::make<NSNumber>();
                                            number->kind_ = Kind::Boolean;
                                            return number.leak();
                                        }(),
                                        [] {
                                            auto number = objc::make<NSNumber>();
                                            number->kind_ = Kind::Boolean;
                                            number->integer_ = 1;
                                            return number.leak();
                                        }()};
    return objc::Ref<NSNumber>::retain(shared[value ? 1 : 0]);
}

objc::Ref<NSNumber> NSNumber::numberWithInteger(std::int64_t value) {
    auto number = objc::make<NSNumber>();
    number->kind_ = Kind::Integer;
    number->integer_ = value;
    return number;
}

objc::Ref<NSNumber> NSNumber::numberWithUnsignedLongLong(std::uint64_t value) {
    auto number = numberWithInteger(static_cast<std::int64_t>(value));
    number->unsigned_ = value > static_cast<std::uint64_t>(INT64_MAX);
    return number;
}

objc::Ref<NSNumber> NSNumber::numberWithDouble(double value) {
    auto number = objc::make<NSNumber>();
    number->kind_ = Kind::Real;
    number->real_ = value;
    return number;
}

bool NSNumber::boolValue() const noexcept {
    return kind_ == Kind::Real ? real_ != 0 : integer_ != 0;
}

std::int64_t NSNumber::integerValue() const noexcept {
    return kind_ == Kind::Real ? static_cast<std::int64_t>(real_) : integer_;
}

std::uint64_t NSNumber::unsignedLongLongValue() const noexcept {
    return kind_ == Kind::Real ? static_cast<std::uint64_t>(real_)
                               : static_cast<std::uint64_t>(integer_);
}

double NSNumber::doubleValue() const noexcept {
    if (kind_ == Kind::Real) return real_;
    return unsigned_ ? static_cast<double>(static_cast<std::uint64_t>(integer_))
                     : static_cast<double>(integer_);
}

std::string NSNumber::description() const {
    if (unsigned_) return std::to_string(static_cast<std::uint64_t>(integer_));
    if (kind_ != Kind::Real) return std::to_string(integer_);
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", real_);
    return text;
}

bool NSNumber::isEqual(const Object* other) const {
    auto* number = objc::cast<NSNumber>(const_cast<Object*>(other));
    if (!number) return false;
    // Integers compare whole: as doubles, 2^63 and 2^63 + 1 would be one value.
    if (kind_ != Kind::Real && number->kind_ != Kind::Real)
        return integer_ == number->integer_ && unsigned_ == number->unsigned_;
    // Equality of values is reflexive: a number that is not a number equals another such,
    // as a property list holding one must equal itself after a write and a read.
    double mine = doubleValue(), theirs = number->doubleValue();
    return mine == theirs || (std::isnan(mine) && std::isnan(theirs));
}

std::size_t NSNumber::hash() const {
    double value = doubleValue();
    if (std::isnan(value)) return 0;  // every not-a-number is equal, so all hash alike
    return std::hash<double>{}(value);
}

}  // namespace foundation
