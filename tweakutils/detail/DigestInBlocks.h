// MD5 of a byte string of any length. CC_MD5 takes its length as a 32-bit CC_LONG, so a text of
// 4 GiB or more handed to it in one call would be digested as its length modulo 2^32; the bytes
// are fed to CC_MD5_Update in blocks no longer than a CC_LONG can count instead.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/commoncrypto/CommonDigest.h"

namespace tweakutils::detail {

// The largest block CC_MD5_Update is given at a time.
inline constexpr std::size_t kLargestDigestBlock = 0x40000000;  // 1 GiB, well inside a CC_LONG

// Writes the digest of every byte of `bytes` to the 16 bytes at `md`, in blocks of at most
// `blockSize` bytes (which must be positive and no larger than a CC_LONG can count).
void digestInBlocks(std::string_view bytes, std::size_t blockSize, unsigned char* md);

}  // namespace tweakutils::detail
