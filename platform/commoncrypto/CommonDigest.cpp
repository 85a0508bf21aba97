#include "platform/commoncrypto/CommonDigest.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace commoncrypto::detail {

// The OpenSSL context behind a CC_MD5_CTX.
struct DigestContext {
    EVP_MD_CTX* evp;
};

void DigestContextFree::operator()(DigestContext* context) const noexcept {
    EVP_MD_CTX_free(context->evp);
    delete context;
}

}  // namespace commoncrypto::detail

namespace {

struct DigestFree {
    void operator()(EVP_MD* md) const noexcept { EVP_MD_free(md); }
};

// The device's digest calls cannot fail; OpenSSL's fail only when it cannot work at all (no
// memory for a context, no MD5 in a FIPS-only configuration), which no caller could recover
// from.
[[noreturn]] void digestFailed(const char* what) {
    std::fprintf(stderr, "%s: the MD5 digest failed\n", what);
    std::abort();
}

// OpenSSL 3 looks an implicitly named digest up in its provider on every use, which costs more
// than digesting a short string; the digest is fetched once instead.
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

const unsigned char kNothing = 0;

}  // namespace

unsigned char* CC_MD5(const void* data, CC_LONG len, unsigned char* md) {
    unsigned int written = 0;
    if (EVP_Digest(data ? data : &kNothing, len, md, &written, md5Digest(), nullptr) != 1 ||
        written != CC_MD5_DIGEST_LENGTH) {
        digestFailed("CC_MD5");
    }
    return md;
}

int CC_MD5_Init(CC_MD5_CTX* c) {
    if (!c->context) {
        EVP_MD_CTX* evp = EVP_MD_CTX_new();
        if (!evp) digestFailed("CC_MD5_Init");
        c->context.reset(new commoncrypto::detail::DigestContext{evp});
    }
    if (EVP_DigestInit_ex(c->context->evp, md5Digest(), nullptr) != 1) digestFailed("CC_MD5_Init");
    return 1;
}

int CC_MD5_Update(CC_MD5_CTX* c, const void* data, CC_LONG len) {
    if (!c->context) digestFailed("CC_MD5_Update before CC_MD5_Init");
    if (EVP_DigestUpdate(c->context->evp, data ? data : &kNothing, len) != 1)
        digestFailed("CC_MD5_Update");
    return 1;
}

int CC_MD5_Final(unsigned char* md, CC_MD5_CTX* c) {
    if (!c->context) digestFailed("CC_MD5_Final before CC_MD5_Init");
    unsigned int written = 0;
    if (EVP_DigestFinal_ex(c->context->evp, md, &written) != 1 || written != CC_MD5_DIGEST_LENGTH) {
        digestFailed("CC_MD5_Final");
    }
    return 1;
}
