/*
 * Checks the CommonCrypto MD5 calls in two ways: against known digests, the RFC 1321 suite among
 * them, and by comparing the one-call form with the Init, Update, Final sequence. Digests are
 * compared as lowercase hex text. The piecewise helper works on a context its caller owns, so a
 * test can run several messages or piece sizes through one context, each run starting with Init.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/commoncrypto/CommonDigest.h"
#include "tests/fixtures/rfc1321_suite.h"

namespace {

// Taking the array by reference keeps its length, which the loop needs. The high half of a byte
// comes first, so 0xd4 gives "d4".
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

// The digest of `bytes` added to one context in pieces of at most `piece` bytes.
std::string md5HexInPieces(CC_MD5_CTX& context, std::string_view bytes, std::size_t piece) {
    EXPECT_EQ(CC_MD5_Init(&context), 1);
    // The body runs before the test, so an empty message still gets one Update, of length zero.
    // For other messages `piece` must be above zero, or nothing would be taken off and the loop
    // would not end.
    do {
        std::string_view part = bytes.substr(0, piece);
        EXPECT_EQ(CC_MD5_Update(&context, part.data(), static_cast<CC_LONG>(part.size())), 1);
        bytes.remove_prefix(part.size());
    } while (!bytes.empty());
    unsigned char digest[CC_MD5_DIGEST_LENGTH];
    EXPECT_EQ(CC_MD5_Final(digest, &context), 1);
    return hexOf(digest);
}

TEST(CC_MD5, RFC1321TestSuite) {
    for (const auto& [message, digest] : testing_support::kRfc1321Suite)
        EXPECT_EQ(md5Hex(message), digest) << message;
}

TEST(CC_MD5, InPiecesOfAnySizeTheSuiteGivesTheSameDigests) {
    CC_MD5_CTX context;  // one context, started again for every message: reuse is allowed
    for (const auto& [message, digest] : testing_support::kRfc1321Suite) {
        for (std::size_t piece :
             {std::size_t{1}, std::size_t{3}, std::size_t{64}, message.size()}) {
            // Only the empty message makes this size zero; the three fixed sizes already cover it.
            if (piece == 0) continue;
            EXPECT_EQ(md5HexInPieces(context, message, piece), digest)
                << message << " in pieces of " << piece;
        }
    }
}

TEST(CC_MD5, PiecesAcrossBlockBoundariesMatchTheDigestInOneCall) {
    std::string bytes(3 * 65536 + 7, '\0');
    // The pattern repeats every 251 bytes, out of step with MD5's 64-byte blocks, so neighbouring
    // blocks differ and a skipped or repeated one would show in the digest.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 % 251);
    CC_MD5_CTX context;
    for (std::size_t piece : {std::size_t{63}, std::size_t{65}, std::size_t{65536}, bytes.size()})
        EXPECT_EQ(md5HexInPieces(context, bytes, piece), md5Hex(bytes)) << piece;
    EXPECT_NE(md5Hex(bytes), md5Hex(std::string_view(bytes).substr(1)));
}

TEST(CC_MD5, DigestsExactlyTheGivenBytesZerosIncluded) {
    using namespace std::string_view_literals;
    // The sv suffix keeps all three bytes; a plain literal would be cut at the zero.
    EXPECT_EQ(md5Hex("a\0b"sv), "70350f6027bce3713f6b76473084309b");
    EXPECT_NE(md5Hex("a\0b"sv), md5Hex("a"sv));
    EXPECT_EQ(md5Hex("abc"sv.substr(0, 1)), md5Hex("a"sv)) << "the length bounds the input";
}

TEST(CC_MD5, NoDataWithLengthZeroIsTheEmptyDigest) {
    unsigned char digest[CC_MD5_DIGEST_LENGTH];
    CC_MD5(nullptr, 0, digest);
    EXPECT_EQ(hexOf(digest), "d41d8cd98f00b204e9800998ecf8427e");
    CC_MD5_CTX context;
    CC_MD5_Init(&context);
    CC_MD5_Update(&context, nullptr, 0);
    CC_MD5_Final(digest, &context);
    EXPECT_EQ(hexOf(digest), "d41d8cd98f00b204e9800998ecf8427e");
}

}  // namespace
