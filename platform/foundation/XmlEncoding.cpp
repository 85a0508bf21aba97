/*
 * Tells from the first four bytes of an XML document how it is encoded, and turns the forms that
 * are not plain UTF-8 into it. A caller passes the answer of xmlEncoding to xmlAsUtf8 with the
 * same bytes, mark included. Plain UTF-8 is not converted: it gets nullopt, as malformed UTF-16
 * does, so the caller must tell the two apart by the encoding.
 */
#include "platform/foundation/XmlEncoding.h"

#include <cstdint>

#include "support/utf8.h"

namespace foundation::detail {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";
// "<?" of the declaration, as the platform tells UTF-16 without a mark.
constexpr std::string_view kUtf16LittleDeclaration{"<\0?\0", 4};
// The length is explicit because a view made from the literal alone would end at the first zero,
// here leaving it empty.
constexpr std::string_view kUtf16BigDeclaration{"\0<\0?", 4};

std::optional<std::string> utf16AsUtf8(std::string_view units, bool bigEndian) {
    if (units.size() % 2 != 0) return std::nullopt;
    std::string text;
    // A single unit takes at most three bytes of UTF-8, and a surrogate pair four for its two
    // units.
    text.reserve(units.size() / 2 * 3);
    auto unitAt = [&](std::size_t at) {
        const auto first = static_cast<std::uint8_t>(units[at]);
        const auto second = static_cast<std::uint8_t>(units[at + 1]);
        return static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
    };
    for (std::size_t at = 0; at < units.size(); at += 2) {
        const char16_t unit = unitAt(at);
        char32_t character = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (at + 2 >= units.size()) return std::nullopt;
            const char16_t low = unitAt(at + 2);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            character = 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{low} - 0xDC00);
            at += 2;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return std::nullopt;
        }
        support::appendUtf8(text, character);
    }
    return text;
}

}  // namespace

XmlEncoding xmlEncoding(std::string_view bytes) noexcept {
    const std::string_view head = bytes.substr(0, 4);
    if (head.starts_with(kUtf8Mark)) return XmlEncoding::Utf8WithMark;
    const bool zeroInHead = head.find('\0') != std::string_view::npos;
    // FF FE 00 00 is UTF-32's little-endian mark: not a UTF-16 document.
    if (head.starts_with(kUtf16LittleMark))
        return head.substr(2) == std::string_view("\0\0", 2) ? XmlEncoding::Unrecognised
                                                             : XmlEncoding::Utf16Little;
    if (head.starts_with(kUtf16BigMark)) return XmlEncoding::Utf16Big;
    // Comes after the marks, since marked UTF-16 may have no zero here. Empty input also ends up
    // as UTF-8.
    if (!zeroInHead) return XmlEncoding::Utf8;
    if (head == kUtf16LittleDeclaration) return XmlEncoding::Utf16Little;
    if (head == kUtf16BigDeclaration) return XmlEncoding::Utf16Big;
    return XmlEncoding::Unrecognised;
}

std::optional<std::string> xmlAsUtf8(std::string_view bytes, XmlEncoding encoding) {
    switch (encoding) {
        case XmlEncoding::Utf8WithMark:
            return std::string(bytes.substr(kUtf8Mark.size()));
        case XmlEncoding::Utf16Little:
            // The mark is absent when the declaration alone identified the encoding.
            if (bytes.starts_with(kUtf16LittleMark)) bytes.remove_prefix(2);
            return utf16AsUtf8(bytes, false);
        case XmlEncoding::Utf16Big:
            if (bytes.starts_with(kUtf16BigMark)) bytes.remove_prefix(2);
            return utf16AsUtf8(bytes, true);
        case XmlEncoding::Utf8:
        case XmlEncoding::Unrecognised:
            break;
    }
    return std::nullopt;
}

}  // namespace foundation::detail
