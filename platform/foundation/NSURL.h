// NSURL: a URL made from its text. Only valid RFC 3986 URI references become URLs.
#pragma once

#include <string>
#include <string_view>

#include "platform/objc/nsobject.h"

namespace foundation {

class NSURL : public objc::NSObject {
  public:
    static Class staticClass();
    explicit NSURL(Class cls = staticClass()) : NSObject(cls) {}

    // The URL of `text`, or none when the text is not a valid RFC 3986 URI reference (a space,
    // a bad percent escape, a character outside the URI alphabet...). Nothing is escaped.
    static objc::Ref<NSURL> URLWithString(std::string_view text);

    // The text the URL was made from, unchanged.
    const std::string& absoluteString() const noexcept { return text_; }
    // The scheme as written ("Mailto" stays "Mailto"), or "" for a relative reference.
    const std::string& scheme() const noexcept { return scheme_; }

    std::string description() const override { return text_; }
    bool isEqual(const Object* other) const override;
    std::size_t hash() const override { return std::hash<std::string>{}(text_); }

  private:
    std::string text_;
    std::string scheme_;
};

}  // namespace foundation

using foundation::NSURL;
