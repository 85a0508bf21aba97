#include "sim/apps/protocol/frame_pixels.h"

#include <openssl/evp.h>

#include <algorithm>
#include <limits>

namespace sim::apps {

std::string encodeFramePixels(const std::vector<std::uint8_t>& rgba) {
    // OpenSSL takes an int length: a frame is far below it (a surface's side is at most 32,767
    // pixels, and a frame is one app's screen), but a longer input is encoded in blocks anyway.
    constexpr std::size_t kBlock = 3u << 20;  // a multiple of 3: no padding between blocks
    std::string text;
    text.reserve((rgba.size() + 2) / 3 * 4);
    for (std::size_t at = 0; at < rgba.size(); at += kBlock) {
        const std::size_t length = std::min(kBlock, rgba.size() - at);
        const std::size_t start = text.size();
        text.resize(start + (length + 2) / 3 * 4 + 1);  // EVP_EncodeBlock ends with a NUL
        const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&text[start]),
                                            rgba.data() + at, static_cast<int>(length));
        text.resize(start + static_cast<std::size_t>(written));
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> decodeFramePixels(std::string_view text,
                                                           std::size_t expectedBytes) {
    if (text.size() % 4 != 0 || text.size() / 4 * 3 < expectedBytes ||
        text.size() / 4 * 3 > expectedBytes + 2 ||
        text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3);
    // EVP_DecodeBlock answers the length padding included, and refuses any other character.
    const int decoded =
        EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
    if (decoded < 0 || static_cast<std::size_t>(decoded) != bytes.size()) return std::nullopt;
    std::size_t padding = 0;
    for (std::size_t i = text.size(); i > 0 && text[i - 1] == '=' && padding < 2; --i) ++padding;
    if (bytes.size() - padding != expectedBytes) return std::nullopt;
    bytes.resize(expectedBytes);
    return bytes;
}

}  // namespace sim::apps
