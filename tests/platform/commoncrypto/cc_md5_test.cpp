#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/commoncrypto/CommonDigest.h"

namespace {

std::string hexOf(const unsigned char (&digest)[CC_MD5_DIGEST_LENGTH]) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

std::string md5Hex(std::string_view bytes) {
    unsigned char digest[CC_MD5_DIGEST_LENGTH];
    EXPECT_EQ(CC_MD5(bytes.data(), static_cast<CC_LONG>(bytes.size()), digest), digest);
    return hexOf(digest);
}

// RFC 1321, appendix A.5.
TEST(CC_MD5, RFC1321TestSuite) {
    const std::pair<std::string_view, std::string_view> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [message, digest] : suite) EXPECT_EQ(md5Hex(message), digest) << message;
}

TEST(CC_MD5, DigestsExactlyTheGivenBytesZerosIncluded) {
    using namespace std::string_view_literals;
    EXPECT_EQ(md5Hex("a\0b"sv), "70350f6027bce3713f6b76473084309b");
    EXPECT_NE(md5Hex("a\0b"sv), md5Hex("a"sv));
    EXPECT_EQ(md5Hex("abc"sv.substr(0, 1)), md5Hex("a"sv)) << "the length bounds the input";
}

TEST(CC_MD5, NoDataWithLengthZeroIsTheEmptyDigest) {
    unsigned char digest[CC_MD5_DIGEST_LENGTH];
    CC_MD5(nullptr, 0, digest);
    EXPECT_EQ(hexOf(digest), "d41d8cd98f00b204e9800998ecf8427e");
}

}  // namespace
