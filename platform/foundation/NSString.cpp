/*
 * Works on the stored UTF-8 bytes directly; replacing and appending build a new string and leave
 * this one unchanged.
 */
#include "platform/foundation/NSString.h"

namespace foundation {

Class NSString::staticClass() {
    static Class cls =
        objc::registerClass("NSString", NSObject::staticClass(), objc::factoryFor<NSString>());
    return cls;
}

std::size_t NSString::length() const noexcept {
    std::size_t units = 0;
    for (unsigned char byte : text_) {
        // Only lead bytes count: C3 A9 gives one unit, F0 9F 98 80 gives two.
        if ((byte & 0xC0) == 0x80) continue;  // continuation byte
        units += byte >= 0xF0 ? 2 : 1;        // a four-byte sequence is a surrogate pair
    }
    return units;
}

objc::Ref<NSString> NSString::stringByReplacingOccurrencesOfString(
    std::string_view target, std::string_view replacement) const {
    // An empty target would match at the same place forever, since from would never advance.
    if (target.empty()) return objc::make<NSString>(text_);
    std::string result;
    std::size_t from = 0;
    // The search resumes after each match and never looks into replacements: "aaa" with "aa"
    // replaced by "a" gives "aa".
    for (std::size_t at; (at = text_.find(target, from)) != std::string::npos;
         from = at + target.size()) {
        result.append(text_, from, at - from).append(replacement);
    }
    result.append(text_, from, std::string::npos);
    return objc::make<NSString>(std::move(result));
}

objc::Ref<NSString> NSString::stringByAppendingString(std::string_view tail) const {
    return objc::make<NSString>(text_ + std::string(tail));
}

bool NSString::isEqual(const Object* other) const {
    auto* text = objc::cast<NSString>(const_cast<Object*>(other));
    return text && text->text_ == text_;
}

}  // namespace foundation
