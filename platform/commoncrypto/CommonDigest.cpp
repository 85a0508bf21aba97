#include "platform/commoncrypto/CommonDigest.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

struct DigestFree {
    void operator()(EVP_MD* md) const noexcept { EVP_MD_free(md); }
};

// OpenSSL 3 looks an implicitly named digest up in its provider on every use, which costs more
// than digesting a short string; the digest is fetched once instead. Fetching fails only when
// OpenSSL cannot give MD5 at all (a FIPS-only configuration), which no caller could recover
// from; the device's CC_MD5 has no failure either.
const EVP_MD* md5Digest() {
    static const std::unique_ptr<EVP_MD, DigestFree> md5 = [] {
        std::unique_ptr<EVP_MD, DigestFree> fetched(EVP_MD_fetch(nullptr, "MD5", nullptr));
        if (!fetched) {
            std::fprintf(stderr, "CC_MD5: OpenSSL offers no MD5 digest\n");
            std::abort();
        }
        return fetched;
    }();
    return md5.get();
}

}  // namespace

unsigned char* CC_MD5(const void* data, CC_LONG len, unsigned char* md) {
    static const unsigned char nothing = 0;
    unsigned int written = 0;
    if (EVP_Digest(data ? data : &nothing, len, md, &written, md5Digest(), nullptr) != 1 ||
        written != CC_MD5_DIGEST_LENGTH) {
        std::fprintf(stderr, "CC_MD5: the MD5 digest failed\n");
        std::abort();
    }
    return md;
}
