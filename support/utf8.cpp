/*
 * Decodes and encodes UTF-8 one character at a time, checks whole texts and turns them into
 * UTF-16. The checker and the UTF-16 conversion both walk a text by the length the decoder
 * answers, which is at least 1 even for a bad byte, so their loops come to an end. They differ in
 * what a bad byte means: the first stops there, the second puts a replacement character and goes
 * on with the next byte.
 */
#include "support/utf8.h"

namespace support {

DecodedCharacter decodeUtf8(std::string_view text, std::size_t at) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t length;
    char32_t value;
    char32_t smallest;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, smallest = 0x10000;
    } else {
        return {lead, 1, false};
    }
    // A sequence cut short by the text's end is refused before its missing bytes are read; `at`
    // below the size keeps the subtraction from wrapping.
    if (length > text.size() - at) return {lead, 1, false};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {lead, 1, false};
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    // C0 AF decodes to 0x2F, less than the 0x80 that two bytes start at, and ED A0 80 to the
    // surrogate 0xD800: both are refused here.
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return {lead, 1, false};
    }
    return {value, length, true};
}

bool isValidUtf8(std::string_view text) noexcept {
    for (std::size_t at = 0; at < text.size();) {
        // ASCII runs are the common case in property lists and protocol lines.
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const DecodedCharacter c = decodeUtf8(text, at);
        if (!c.valid) return false;
        at += c.length;
    }
    return true;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::u16string utf16Of(std::string_view text) {
    std::u16string units;
    units.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const DecodedCharacter c = decodeUtf8(text, at);
        at += c.length;
        const char32_t character = c.valid ? c.character : U'\uFFFD';
        if (character < 0x10000) {
            units += static_cast<char16_t>(character);
        } else {
            // U+1F600 less 0x10000 is 0xF600: its upper bits 0x3D give D83D, its low ten bits
            // 0x200 give DE00.
            units += static_cast<char16_t>(0xD800 + ((character - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((character - 0x10000) & 0x3FF));
        }
    }
    return units;
}

}  // namespace support
