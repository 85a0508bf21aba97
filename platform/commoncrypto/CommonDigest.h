// CommonCrypto's message digests, as far as the device's callers use them: CC_MD5.
#pragma once

#include <cstdint>

using CC_LONG = std::uint32_t;

inline constexpr CC_LONG CC_MD5_DIGEST_LENGTH = 16;

// The MD5 digest (RFC 1321) of exactly `len` bytes at `data`, written to the 16 bytes at `md`;
// answers `md`. `data` may be none when `len` is 0.
unsigned char* CC_MD5(const void* data, CC_LONG len, unsigned char* md);
