// NSData: bytes. NSDate: a moment, in seconds since 2001-01-01 00:00:00 UTC.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/objc/nsobject.h"

namespace foundation {

// Holds a byte vector that no method here changes after construction, so its hash stays the same
// while it serves as a dictionary key.
class NSData : public objc::NSObject {
  public:
    static Class staticClass();
    explicit NSData(Class cls = staticClass()) : NSObject(cls) {}
    // Taken by value: a caller that moves its vector in hands over the buffer, one that passes an
    // lvalue pays for a copy.
    NSData(std::vector<std::uint8_t> bytes, Class cls = staticClass())
        : NSObject(cls), bytes_(std::move(bytes)) {}

    static objc::Ref<NSData> dataWithBytes(std::vector<std::uint8_t> bytes) {
        return objc::make<NSData>(std::move(bytes));
    }

    // The reference points into this object, so it must not be used after the object is gone.
    const std::vector<std::uint8_t>& bytes() const noexcept { return bytes_; }
    std::size_t length() const noexcept { return bytes_.size(); }

    bool isEqual(const Object* other) const override;
    std::size_t hash() const override;

  private:
    std::vector<std::uint8_t> bytes_;
};

class NSDate : public objc::NSObject {
  public:
    static Class staticClass();
    explicit NSDate(Class cls = staticClass()) : NSObject(cls) {}
    NSDate(double secondsSinceReferenceDate, Class cls = staticClass())
        : NSObject(cls), seconds_(secondsSinceReferenceDate) {}

    double timeIntervalSinceReferenceDate() const noexcept { return seconds_; }

    bool isEqual(const Object* other) const override;
    // Agrees with isEqual even for 0.0 and -0.0, which compare equal and get the same hash from
    // std::hash.
    std::size_t hash() const override { return std::hash<double>{}(seconds_); }

  private:
    double seconds_ = 0;
};

}  // namespace foundation

using foundation::NSData;
using foundation::NSDate;
