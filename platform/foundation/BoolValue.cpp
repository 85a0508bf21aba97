/*
 * Takes the truth of a stored object by trying it as a number, then as a string scanned from the
 * left; whatever is neither is false.
 */
#include "platform/foundation/BoolValue.h"

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

namespace foundation {

namespace {

bool isWhiteSpace(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v';
}

bool stringTruth(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && isWhiteSpace(text[at])) ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    while (at < text.size() && text[at] == '0') ++at;
    // Text such as "", "  ", "-" or "000" ends here, before text[at] is read for the deciding
    // character.
    if (at == text.size()) return false;
    char ch = text[at];
    return ch == 'Y' || ch == 'y' || ch == 'T' || ch == 't' || (ch >= '1' && ch <= '9');
}

}  // namespace

bool boolValue(const objc::Object* value) {
    auto* object = const_cast<objc::Object*>(value);
    if (auto* number = objc::cast<NSNumber>(object)) return number->boolValue();
    if (auto* text = objc::cast<NSString>(object)) return stringTruth(text->utf8());
    return false;
}

}  // namespace foundation
