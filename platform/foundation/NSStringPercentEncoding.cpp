// stringByAddingPercentEncodingWithAllowedCharacters: every character outside the allowed set
// becomes the percent escapes of its UTF-8 bytes, in upper-case hexadecimal.
#include "platform/foundation/NSCharacterSet.h"
#include "platform/foundation/NSString.h"
#include "support/utf8.h"

namespace foundation {

objc::Ref<NSString> NSString::stringByAddingPercentEncodingWithAllowedCharacters(
    const NSCharacterSet& allowed) const {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text_.size());
    for (std::size_t at = 0; at < text_.size();) {
        const support::DecodedCharacter c = support::decodeUtf8(text_, at);
        if (c.valid && allowed.characterIsMember(c.character)) {
            encoded.append(text_, at, c.length);
        } else {
            // A byte that starts no well-formed sequence is escaped on its own.
            for (std::size_t i = 0; i < c.length; ++i) {
                const auto byte = static_cast<unsigned char>(text_[at + i]);
                encoded += '%';
                encoded += kHex[byte >> 4];
                encoded += kHex[byte & 0x0F];
            }
        }
        at += c.length;
    }
    return objc::make<NSString>(std::move(encoded));
}

}  // namespace foundation
