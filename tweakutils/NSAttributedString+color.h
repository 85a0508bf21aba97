// NSAttributedString(color): one foreground colour for a whole attributed text.
// (Categories are free functions in a namespace named after the category; see UIColor+Kestrane.h.)
#pragma once

#include "platform/foundation/NSAttributedString.h"
#include "platform/uikit/UIColor.h"

namespace NSAttributedStringColor {

// replaceColorsWith:: the receiver itself when the colour at index 0 has the hex text of
// `color` (UIColor(Kestrane)'s kx_hexStringFromColor:; only index 0 is compared), else a new
// immutable copy with `color` as the foreground colour of every character and every other
// attribute as before. The receiver never changes. Any failure (an empty text, no colour) is
// logged as "-----------------Exception:<reason>" and answers the receiver. None for none.
objc::Ref<NSAttributedString> replaceColorsWith(const NSAttributedString* self, UIColor* color);

}  // namespace NSAttributedStringColor
