// UTF-8, strictly: no overlong forms, no surrogates (U+D800...U+DFFF), nothing past U+10FFFF.
// Validation for text that comes from outside (files, protocol lines), and decoding and
// encoding of single characters for the string operations that work on characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace support {

// True when all of `text` is well-formed UTF-8.
bool isValidUtf8(std::string_view text) noexcept;

struct DecodedCharacter {
    char32_t character;
    std::size_t length;  // bytes taken from the text, at least 1
    bool valid;          // false: one byte that starts no well-formed sequence
};

// The character that starts at `text[at]` (at < text.size()). A byte that starts no
// well-formed sequence is taken alone, as itself, with `valid` false.
DecodedCharacter decodeUtf8(std::string_view text, std::size_t at) noexcept;

// Appends the UTF-8 form of `c` (at most U+10FFFF).
void appendUtf8(std::string& out, char32_t c);

// The text in UTF-16 code units; a byte that starts no well-formed sequence stands as U+FFFD.
std::u16string utf16Of(std::string_view text);

}  // namespace support
