// NSCharacterSet: a set of characters, used to say which ones may stay unescaped in a URL.
#pragma once

#include <bitset>

#include "platform/objc/nsobject.h"

namespace foundation {

class NSCharacterSet : public objc::NSObject {
  public:
    static Class staticClass();
    explicit NSCharacterSet(Class cls = staticClass()) : NSObject(cls) {}

    // What RFC 3986 allows in a query component: the letters A-Z and a-z, the digits, the
    // unreserved marks - . _ ~, the sub-delimiters ! $ & ' ( ) * + , ; = and : @ / ?.
    static const NSCharacterSet& URLQueryAllowedCharacterSet();

    bool characterIsMember(char32_t character) const noexcept {
        return character < members_.size() && members_[character];
    }

  private:
    // The URL sets hold ASCII characters only, so that is all a set can hold.
    std::bitset<128> members_;
};

}  // namespace foundation

using foundation::NSCharacterSet;
