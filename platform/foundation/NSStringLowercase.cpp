// lowercaseString: the Unicode default (full) lower-case mapping, the same whatever the
// user's locale. The simple mappings come from the C library's "C.UTF-8" character tables
// (every script Unicode cases); the two rules that a one-to-one table cannot express are
// added here: U+0130 lowers to "i" + U+0307, and a capital sigma at the end of a word lowers to
// the final form U+03C2.
#include <locale.h>
#include <wctype.h>

#include <vector>

#include "platform/foundation/NSString.h"
#include "support/utf8.h"

namespace foundation {

namespace {

// The "C.UTF-8" character tables, loaded once and kept for the process's lifetime. Reading
// them through a locale object of our own leaves the process's locale alone (thread-safe).
locale_t unicodeTables() {
    static const locale_t tables = [] {
        locale_t found = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
        if (!found) found = newlocale(LC_CTYPE_MASK, "C.utf8", locale_t{});
        return found;  // none: only ASCII is lowered, see lowerSimple
    }();
    return tables;
}

char32_t lowerSimple(char32_t c) {
    if (locale_t tables = unicodeTables()) {
        return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), tables));
    }
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

bool isCased(char32_t c) {
    locale_t tables = unicodeTables();
    if (!tables) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const auto w = static_cast<wint_t>(c);
    return iswupper_l(w, tables) || iswlower_l(w, tables) || towlower_l(w, tables) != w ||
           towupper_l(w, tables) != w;
}

// Unicode's Case_Ignorable characters that occur inside words of the cased scripts: the
// apostrophes and word-internal stops, modifier letters and combining marks, format controls.
bool isCaseIgnorable(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    static constexpr Range kRanges[] = {
        {0x0027, 0x0027},   {0x002E, 0x002E},   {0x003A, 0x003A},   {0x005E, 0x005E},
        {0x0060, 0x0060},   {0x00A8, 0x00A8},   {0x00AD, 0x00AD},   {0x00AF, 0x00AF},
        {0x00B4, 0x00B4},   {0x00B7, 0x00B8},   {0x02B0, 0x036F},   {0x0374, 0x0375},
        {0x037A, 0x037A},   {0x0384, 0x0385},   {0x0387, 0x0387},   {0x0483, 0x0489},
        {0x0559, 0x0559},   {0x055F, 0x055F},   {0x0591, 0x05BD},   {0x1AB0, 0x1AFF},
        {0x1DC0, 0x1DFF},   {0x200B, 0x200F},   {0x2018, 0x2019},   {0x2024, 0x2024},
        {0x2027, 0x2027},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x20D0, 0x20FF},
        {0xFE00, 0xFE0F},   {0xFE13, 0xFE13},   {0xFE20, 0xFE2F},   {0xFE52, 0xFE52},
        {0xFE55, 0xFE55},   {0xFF07, 0xFF07},   {0xFF0E, 0xFF0E},   {0xFF1A, 0xFF1A},
        {0xE0001, 0xE0001}, {0xE0020, 0xE007F}, {0xE0100, 0xE01EF},
    };
    for (const Range& r : kRanges) {
        if (c >= r.first && c <= r.last) return true;
    }
    return false;
}

// Unicode's Final_Sigma condition for the character at `at`: a cased letter comes before it
// (case-ignorable characters between are skipped) and none comes after it.
bool endsWord(const std::vector<support::DecodedCharacter>& text, std::size_t at) {
    bool casedBefore = false;
    for (std::size_t i = at; i-- > 0;) {
        if (text[i].valid && isCaseIgnorable(text[i].character)) continue;
        casedBefore = text[i].valid && isCased(text[i].character);
        break;
    }
    if (!casedBefore) return false;
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        if (text[i].valid && isCaseIgnorable(text[i].character)) continue;
        return !(text[i].valid && isCased(text[i].character));
    }
    return true;
}

}  // namespace

objc::Ref<NSString> NSString::lowercaseString() const {
    std::vector<support::DecodedCharacter> characters;
    for (std::size_t at = 0; at < text_.size(); at += characters.back().length) {
        characters.push_back(support::decodeUtf8(text_, at));
    }
    std::string lowered;
    lowered.reserve(text_.size());
    std::size_t offset = 0;
    for (std::size_t i = 0; i < characters.size(); offset += characters[i].length, ++i) {
        const support::DecodedCharacter& c = characters[i];
        if (!c.valid) {
            lowered += text_[offset];  // a stray byte is kept as it is
        } else if (c.character == U'\u0130') {
            lowered += "i\u0307";
        } else if (c.character == U'\u03A3') {
            support::appendUtf8(lowered, endsWord(characters, i) ? U'\u03C2' : U'\u03C3');
        } else {
            support::appendUtf8(lowered, lowerSimple(c.character));
        }
    }
    return objc::make<NSString>(std::move(lowered));
}

}  // namespace foundation
