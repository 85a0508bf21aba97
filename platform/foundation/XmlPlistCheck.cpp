// The XML property-list check: one pass over the markup, counting open elements.
#include <array>
#include <cstdint>

#include "platform/foundation/PropertyListCheck.h"

namespace foundation::detail {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Decimal, or hexadecimal after "0x", with an optional sign, within the signed or the
// unsigned 64-bit range: what libplist reads exactly ("+1" is 1, "0x10" is 16; written back
// they become plain decimal, the same value).
bool isExactInteger(std::string_view text) {
    text = trimmed(text);
    const bool negative = !text.empty() && text.front() == '-';
    if (negative || (!text.empty() && text.front() == '+')) text.remove_prefix(1);
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hex) text.remove_prefix(2);
    if (text.empty()) return false;
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : UINT64_MAX;
    const std::uint64_t base = hex ? 16 : 10;
    std::uint64_t value = 0;
    for (char c : text) {
        std::uint64_t digit;
        if (isDigit(c))
            digit = static_cast<std::uint64_t>(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            digit = static_cast<std::uint64_t>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            digit = static_cast<std::uint64_t>(c - 'A' + 10);
        else
            return false;
        if (value > (limit - digit) / base) return false;
        value = value * base + digit;
    }
    return true;
}

// "YYYY-MM-DDTHH:MM:SSZ", the form whose every part libplist keeps.
bool isExactDate(std::string_view text) {
    static constexpr std::string_view kForm = "dddd-dd-ddTdd:dd:ddZ";
    text = trimmed(text);
    if (text.size() != kForm.size()) return false;
    for (std::size_t i = 0; i < kForm.size(); ++i) {
        if (kForm[i] == 'd' ? !isDigit(text[i]) : text[i] != kForm[i]) return false;
    }
    return true;
}

// The bytes that can change where a tag ends: quotes, brackets and '>'.
constexpr auto kTagMark = [] {
    std::array<bool, 256> marks{};
    for (unsigned char c : {'"', '\'', '[', ']', '>'}) marks[c] = true;
    return marks;
}();

// The bytes that end an element's name: white space, '>' and '/'.
constexpr auto kNameEnd = [] {
    std::array<bool, 256> ends{};
    for (unsigned char c : {' ', '\t', '\n', '\r', '>', '/'}) ends[c] = true;
    return ends;
}();

class Scanner {
  public:
    explicit Scanner(std::string_view bytes) : bytes_(bytes) {}

    // Past the next occurrence of `end`; false when there is none.
    bool skipPast(std::string_view end) {
        auto found = bytes_.find(end, at_);
        if (found == std::string_view::npos) return false;
        at_ = found + end.size();
        return true;
    }
    // Past the '>' that ends a tag, outside quoted attribute values and, for a declaration,
    // outside its bracketed internal subset; answers whether the tag closed itself ("/>").
    std::optional<bool> skipTag() {
        int brackets = 0;
        const std::size_t size = bytes_.size();
        for (;;) {
            // Runs of bytes that mean nothing to the tag's end are passed by table.
            while (at_ < size && !kTagMark[static_cast<unsigned char>(bytes_[at_])]) ++at_;
            if (at_ >= size) return std::nullopt;
            const char c = bytes_[at_];
            if (c == '"' || c == '\'') {
                const std::size_t close = bytes_.find(c, at_ + 1);
                if (close == std::string_view::npos) return std::nullopt;
                at_ = close + 1;
            } else if (c == '[') {
                ++brackets;
                ++at_;
            } else if (c == ']') {
                --brackets;
                ++at_;
            } else if (brackets <= 0) {  // '>'
                ++at_;
                return bytes_[at_ - 2] == '/';
            } else {
                ++at_;
            }
        }
    }
    // The byte just past the '<' found last; '\0' at the end of the bytes.
    char current() const { return at_ < bytes_.size() ? bytes_[at_] : '\0'; }
    bool startsWith(std::string_view text) const { return bytes_.substr(at_).starts_with(text); }
    std::string_view name() const {
        std::size_t end = at_;
        while (end < bytes_.size() && !kNameEnd[static_cast<unsigned char>(bytes_[end])]) ++end;
        return bytes_.substr(at_, end - at_);
    }
    // The text up to the next '<', when that '<' closes the element `name`.
    std::optional<std::string_view> textClosing(std::string_view name) const {
        auto lt = bytes_.find('<', at_);
        if (lt == std::string_view::npos || bytes_.substr(lt + 1, 1) != "/" ||
            !bytes_.substr(lt + 2).starts_with(name)) {
            return std::nullopt;
        }
        return bytes_.substr(at_, lt - at_);
    }
    bool findTag() {
        auto lt = bytes_.find('<', at_);
        if (lt == std::string_view::npos) return false;
        at_ = lt + 1;
        return true;
    }

  private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

}  // namespace

std::optional<CheckedPropertyList> checkXmlPropertyList(std::string_view bytes,
                                                        std::size_t maxDepth) {
    CheckedPropertyList checked;
    Scanner scan(bytes);
    std::size_t open = 0;
    bool plistOutermost = false;
    while (scan.findTag()) {
        switch (scan.current()) {
            case '?':
                if (!scan.skipPast("?>")) return std::nullopt;
                continue;
            case '!':
                if (scan.startsWith("!--")) {
                    if (!scan.skipPast("-->")) return std::nullopt;
                } else if (scan.startsWith("![CDATA[")) {
                    if (!scan.skipPast("]]>")) return std::nullopt;
                } else if (!scan.skipTag()) {
                    return std::nullopt;
                }
                continue;
            case '/':
                if (!scan.skipTag()) return std::nullopt;
                if (open > 0) --open;
                continue;
            default:
                break;
        }
        const std::string_view name = scan.name();
        if (open == 0) plistOutermost = name == "plist";
        auto closedItself = scan.skipTag();
        if (!closedItself) return std::nullopt;
        const bool isInteger = name == "integer", isDate = name == "date";
        if (isInteger || isDate) {
            auto text = *closedItself ? std::optional<std::string_view>() : scan.textClosing(name);
            if (!text || !(isInteger ? isExactInteger(*text) : isExactDate(*text)))
                checked.everyValueExact = false;
        }
        if (*closedItself) continue;
        ++open;
        if (open - (plistOutermost ? 1 : 0) > maxDepth) return std::nullopt;
    }
    return checked;
}

}  // namespace foundation::detail
