#include "tweakutils/NSString+MD5.h"

#include "platform/commoncrypto/CommonDigest.h"
#include "tweakutils/detail/DigestInBlocks.h"

namespace NSStringMD5 {

objc::Ref<NSString> MD5(const NSString* self) {
    if (!self) return nullptr;
    // The whole text: stopping at the first zero byte, as UTF8String would, would give "a\0b"
    // the digest of "a".
    const std::string& bytes = self->utf8();
    unsigned char digest[CC_MD5_DIGEST_LENGTH];
    tweakutils::detail::digestInBlocks(bytes, tweakutils::detail::kLargestDigestBlock, digest);
    // Each byte as "%02x" would write it; spelt out, since formatting sixteen times costs more
    // than the digest itself.
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * CC_MD5_DIGEST_LENGTH);
    for (unsigned char byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return NSString::string(text);
}

}  // namespace NSStringMD5
