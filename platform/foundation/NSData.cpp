/*
 * Compares and hashes the two value classes by content, so that separate objects with equal bytes
 * can stand for the same dictionary key, and dates with equal seconds likewise.
 */
#include "platform/foundation/NSData.h"

#include <string_view>

namespace foundation {

Class NSData::staticClass() {
    static Class cls =
        objc::registerClass("NSData", NSObject::staticClass(), objc::factoryFor<NSData>());
    return cls;
}

bool NSData::isEqual(const Object* other) const {
    auto* data = objc::cast<NSData>(const_cast<Object*>(other));
    return data && data->bytes_ == bytes_;
}

std::size_t NSData::hash() const {
    // Covers exactly the bytes that isEqual compares. The view carries its length, so a zero byte
    // does not end it.
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(bytes_.data()), bytes_.size()));
}

Class NSDate::staticClass() {
    static Class cls =
        objc::registerClass("NSDate", NSObject::staticClass(), objc::factoryFor<NSDate>());
    return cls;
}

bool NSDate::isEqual(const Object* other) const {
    auto* date = objc::cast<NSDate>(const_cast<Object*>(other));
    return date && date->seconds_ == seconds_;
}

}  // namespace foundation
