/*
 * Reads hexadecimal numbers from a UTF-16 copy of the text, made when the scanner is created, so
 * positions are indexes into that copy. Both the scan and the end test go through afterSkipped,
 * which works out a position without storing it. location_ changes only in setScanLocation, after
 * its bounds check, and at the end of a successful scan, so it never passes the text's size.
 */
#include "platform/foundation/NSScanner.h"

#include "platform/foundation/NSException.h"
#include "support/utf8.h"

namespace foundation {

namespace {

// whitespaceAndNewlineCharacterSet: the Unicode separators (Zs, Zl, Zp), tab to carriage
// return, and NEL.
bool isWhitespaceOrNewline(char16_t c) {
    return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

int hexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

}  // namespace

Class NSScanner::staticClass() {
    static Class cls =
        objc::registerClass("NSScanner", NSObject::staticClass(), objc::factoryFor<NSScanner>());
    return cls;
}

objc::Ref<NSScanner> NSScanner::scannerWithString(const NSString* text) {
    auto scanner = objc::make<NSScanner>();
    // Positions count as the device counts them, in UTF-16 code units.
    if (text) scanner->text_ = support::utf16Of(text->utf8());
    return scanner;
}

void NSScanner::setScanLocation(NSUInteger location) {
    if (location > text_.size()) {
        NSException::raise(NSRangeException, "-[NSScanner setScanLocation:]: Index " +
                                                 std::to_string(location) + " out of bounds; " +
                                                 "string length " + std::to_string(text_.size()));
    }
    location_ = location;
}

NSUInteger NSScanner::afterSkipped(NSUInteger from) const noexcept {
    while (from < text_.size() && isWhitespaceOrNewline(text_[from])) ++from;
    return from;
}

bool NSScanner::isAtEnd() const noexcept {
    return afterSkipped(location_) == text_.size();
}

bool NSScanner::scanHexInt(std::uint32_t* result) {
    NSUInteger at = afterSkipped(location_);
    const auto digitAt = [&](NSUInteger i) {
        return i < text_.size() ? hexDigitValue(text_[i]) : -1;
    };
    // The digit after the x decides: "0x1F" is read from the 1 and gives 31, while "0xg" has no
    // prefix, so its lone 0 is the number and the scan stops at the x.
    const bool prefixed = at + 1 < text_.size() && text_[at] == u'0' &&
                          (text_[at + 1] == u'x' || text_[at + 1] == u'X') && digitAt(at + 2) >= 0;
    if (prefixed) at += 2;
    if (digitAt(at) < 0) return false;

    std::uint64_t value = 0;
    bool saturated = false;
    for (int digit; (digit = digitAt(at)) >= 0; ++at) {
        // Before each step value is at most 0xFFFFFFFF, so times 16 plus a digit cannot overflow
        // 64 bits. Past that, digits only advance the position: "100000000" gives 0xFFFFFFFF and
        // ends at 9.
        if (saturated) continue;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        saturated = value > 0xFFFFFFFFu;
    }
    if (result) *result = saturated ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
    location_ = at;
    return true;
}

}  // namespace foundation
