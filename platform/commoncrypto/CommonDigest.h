// CommonCrypto's message digests, as far as the device's callers use them: CC_MD5 in one call,
// and CC_MD5_Init/Update/Final for input that arrives in pieces (a stream, a large file).
#pragma once

#include <cstdint>
#include <memory>

using CC_LONG = std::uint32_t;

inline constexpr CC_LONG CC_MD5_DIGEST_LENGTH = 16;

namespace commoncrypto::detail {
struct DigestContext;  // OpenSSL's, kept out of this header
struct DigestContextFree {
    void operator()(DigestContext* context) const noexcept;
};
}  // namespace commoncrypto::detail

// The state of an MD5 digest in progress. The device's is a plain struct; this one owns an
// OpenSSL context, so it frees it when it goes, whether or not CC_MD5_Final was called. It is
// neither copied nor moved, as the device's callers never do.
struct CC_MD5_CTX {
    CC_MD5_CTX() = default;
    CC_MD5_CTX(const CC_MD5_CTX&) = delete;
    CC_MD5_CTX& operator=(const CC_MD5_CTX&) = delete;
    std::unique_ptr<commoncrypto::detail::DigestContext, commoncrypto::detail::DigestContextFree>
        context;
};

// The MD5 digest (RFC 1321) of exactly `len` bytes at `data`, written to the 16 bytes at `md`;
// answers `md`. `data` may be none when `len` is 0.
unsigned char* CC_MD5(const void* data, CC_LONG len, unsigned char* md);

// Starts (or starts again) a digest in `c`. Answers 1, as on the device.
int CC_MD5_Init(CC_MD5_CTX* c);
// Adds `len` bytes at `data` (none when `len` is 0) to the digest begun by CC_MD5_Init.
int CC_MD5_Update(CC_MD5_CTX* c, const void* data, CC_LONG len);
// Writes the digest of every byte added since CC_MD5_Init to the 16 bytes at `md`; `c` must
// be started again before its next use.
int CC_MD5_Final(unsigned char* md, CC_MD5_CTX* c);
