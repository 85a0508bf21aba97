/*
 * Draws 16 bytes from OpenSSL's random generator, writes them as hexadecimal text, and later
 * compares a presented text with that one in constant time.
 */
#include "sim/console/console_token.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>

namespace sim::console {

Result<std::string> makeToken() {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        return failure("the system's random source gave no token for the console");
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        // High half first: the byte 0x3f gives '3', then 'f'.
        token += kDigits[b >> 4];
        token += kDigits[b & 0x0f];
    }
    return token;
}

// An empty `expected` matches nothing, not even an empty `given`.
bool tokenMatches(std::string_view expected, std::string_view given) {
    // The length is no secret (every token has 32 digits); the digits are compared whole.
    if (expected.empty() || given.size() != expected.size()) return false;
    return CRYPTO_memcmp(expected.data(), given.data(), expected.size()) == 0;
}

}  // namespace sim::console
