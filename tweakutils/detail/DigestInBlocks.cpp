/*
 * Feeds one MD5 context successive pieces of the view until none remain.
 */
#include "tweakutils/detail/DigestInBlocks.h"

#include <algorithm>

namespace tweakutils::detail {

void digestInBlocks(std::string_view bytes, std::size_t blockSize, unsigned char* md) {
    CC_MD5_CTX context;
    CC_MD5_Init(&context);
    while (!bytes.empty()) {
        // Ten bytes in blocks of 4 go as 4, 4, 2; a zero blockSize would loop forever.
        const std::size_t block = std::min(bytes.size(), blockSize);
        CC_MD5_Update(&context, bytes.data(), static_cast<CC_LONG>(block));
        bytes.remove_prefix(block);
    }
    CC_MD5_Final(md, &context);
}

}  // namespace tweakutils::detail
