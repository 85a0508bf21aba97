#include "platform/commoncrypto/CommonDigest.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>

unsigned char* CC_MD5(const void* data, CC_LONG len, unsigned char* md) {
    static const unsigned char nothing = 0;
    unsigned int written = 0;
    // EVP_Digest fails only when OpenSSL cannot give MD5 at all (a FIPS-only provider), which
    // no caller could recover from; the device's CC_MD5 has no failure either.
    if (EVP_Digest(data ? data : &nothing, len, md, &written, EVP_md5(), nullptr) != 1 ||
        written != CC_MD5_DIGEST_LENGTH) {
        std::fprintf(stderr, "CC_MD5: OpenSSL offers no MD5 digest\n");
        std::abort();
    }
    return md;
}
