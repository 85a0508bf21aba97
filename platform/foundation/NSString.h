// NSString: immutable text, stored as UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/Format.h"
#include "platform/objc/nsobject.h"

namespace foundation {

class NSCharacterSet;

class NSString : public objc::NSObject {
  public:
    static Class staticClass();
    explicit NSString(Class cls = staticClass()) : NSObject(cls) {}
    NSString(std::string text, Class cls = staticClass()) : NSObject(cls), text_(std::move(text)) {}

    static objc::Ref<NSString> string(std::string_view text) {
        return objc::make<NSString>(std::string(text));
    }
    // stringWithFormat:: printf conversions, with "%@" printing an object's description.
    template <class... Args>
    static objc::Ref<NSString> stringWithFormat(std::string_view fmt, const Args&... args) {
        return objc::make<NSString>(foundation::format(fmt, args...));
    }

    const std::string& utf8() const noexcept { return text_; }
    const char* UTF8String() const noexcept { return text_.c_str(); }
    // The length in UTF-16 code units, as the device counts characters.
    std::size_t length() const noexcept;

    bool isEqualToString(const NSString* other) const noexcept {
        return other && other->text_ == text_;
    }
    objc::Ref<NSString> stringByReplacingOccurrencesOfString(std::string_view target,
                                                             std::string_view replacement) const;
    objc::Ref<NSString> stringByAppendingString(std::string_view tail) const;
    // The text in lower case by the Unicode default mapping, never the user's locale's.
    objc::Ref<NSString> lowercaseString() const;
    // Every character outside `allowed` replaced by the percent escapes of its UTF-8 bytes,
    // upper-case hexadecimal ("%20", "%C3%A9").
    objc::Ref<NSString> stringByAddingPercentEncodingWithAllowedCharacters(
        const NSCharacterSet& allowed) const;

    std::string description() const override { return text_; }
    bool isEqual(const Object* other) const override;
    std::size_t hash() const override { return std::hash<std::string>{}(text_); }

  private:
    std::string text_;
};

}  // namespace foundation

using foundation::NSString;
