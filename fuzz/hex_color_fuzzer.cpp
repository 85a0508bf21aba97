// kx_colorFromHexString: reads colour text that any caller hands over, through NSScanner, which
// turns the text's bytes into UTF-16 and walks it. Any bytes must give an opaque RGB colour
// whose components are whole 255ths; for plain ASCII text the colour must also be the one a
// literal reading of the rule gives (skip the first character and white space, an optional
// "0x", hexadecimal digits saturating at 32 bits, lowest 24 bits as red, green, blue).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/foundation/NSString.h"
#include "platform/uikit/UIColor.h"
#include "tweakutils/UIColor+Kestrane.h"

namespace {

void require(bool holds) {
    if (!holds) __builtin_trap();
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isAsciiSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The number the rule reads from ASCII text; none for text with other bytes.
std::optional<std::uint32_t> literalNumber(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    }
    if (text.empty()) return 0;
    std::size_t i = 1;
    while (i < text.size() && isAsciiSpace(text[i])) ++i;
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        hexValue(text[i + 2]) >= 0) {
        i += 2;
    }
    std::uint64_t number = 0;
    for (; i < text.size() && hexValue(text[i]) >= 0; ++i) {
        number = std::min<std::uint64_t>(number * 16 + hexValue(text[i]), 0xFFFFFFFFu);
    }
    return static_cast<std::uint32_t>(number);
}

// The component as a whole number of 255ths, or -1 when it is none.
int in255ths(double component) {
    double scaled = component * 255.0;
    double whole = std::round(scaled);
    if (whole < 0 || whole > 255 || std::fabs(scaled - whole) > 1e-9) return -1;
    return static_cast<int>(whole);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto color = UIColorKestrane::kx_colorFromHexString(NSString::string(text).get());
    require(color != nullptr);

    CGFloat red = -1, green = -1, blue = -1, alpha = -1;
    require(color->getRed(&red, &green, &blue, &alpha));
    require(alpha == 1.0);
    const int r = in255ths(red), g = in255ths(green), b = in255ths(blue);
    require(r >= 0 && g >= 0 && b >= 0);

    if (auto number = literalNumber(text)) {
        require(r == static_cast<int>((*number >> 16) & 0xFF));
        require(g == static_cast<int>((*number >> 8) & 0xFF));
        require(b == static_cast<int>(*number & 0xFF));
    }
    return 0;
}
