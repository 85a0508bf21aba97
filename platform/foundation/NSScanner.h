// NSScanner: reads numbers from a text, starting at a character position (in UTF-16 code
// units, as the device counts). Before a number it skips white space and line ends (the
// device's whitespaceAndNewlineCharacterSet). A scan that finds no number reports failure and
// leaves both its output and the position as they were.
#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/NSRange.h"
#include "platform/foundation/NSString.h"

namespace foundation {

class NSScanner : public objc::NSObject {
  public:
    static Class staticClass();
    explicit NSScanner(Class cls = staticClass()) : NSObject(cls) {}

    // scannerWithString:: a scanner at position 0 of the text; none scans as the empty text.
    static objc::Ref<NSScanner> scannerWithString(const NSString* text);

    NSUInteger scanLocation() const noexcept { return location_; }
    // setScanLocation:: raises NSRangeException past the end of the text (the end itself is
    // a valid position).
    void setScanLocation(NSUInteger location);
    // isAtEnd: nothing but skipped characters remains.
    bool isAtEnd() const noexcept;

    // scanHexInt:: one unsigned 32-bit hexadecimal number. An optional prefix 0x or 0X is taken
    // when a digit follows it; digits of either case run to the first other character. Digits
    // worth more than 32 bits give 0xFFFFFFFF (all of them are still consumed). `result` may
    // be none when only the position matters.
    bool scanHexInt(std::uint32_t* result);

  private:
    NSUInteger afterSkipped(NSUInteger from) const noexcept;

    std::u16string text_;
    NSUInteger location_ = 0;
};

}  // namespace foundation

using foundation::NSScanner;
