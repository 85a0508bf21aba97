/*
 * Gives a whole attributed text one foreground colour by editing a mutable duplicate, and falls
 * back to the retained receiver when no change is needed or a step throws.
 */
#include "tweakutils/NSAttributedString+color.h"

#include "platform/foundation/NSException.h"
#include "platform/foundation/NSLog.h"
#include "tweakutils/UIColor+Kestrane.h"

namespace NSAttributedStringColor {

objc::Ref<NSAttributedString> replaceColorsWith(const NSAttributedString* self, UIColor* color) {
    // An immutable receiver never changes, so answering it is as good as a copy.
    auto itself = objc::Ref<NSAttributedString>::retain(const_cast<NSAttributedString*>(self));
    if (!self) return nullptr;
    try {
        auto attributes = self->attributesAtIndex(0, nullptr);
        auto* present =
            objc::cast<UIColor>((*attributes)[foundation::NSForegroundColorAttributeName]);
        if (present) {
            // Truncated hex texts are compared, so near colours match: red 0.5 and 0.499 (127.5
            // and 127.245) both give 7F, and a difference in alpha alone still returns the
            // receiver.
            auto presentHex = UIColorKestrane::kx_hexStringFromColor(present);
            auto newHex = UIColorKestrane::kx_hexStringFromColor(color);
            if (presentHex->isEqualToString(newHex)) return itself;
        }
        auto recoloured = objc::make<NSMutableAttributedString>()->initWithAttributedString(self);
        // The range spans the full length, so later runs whose colour differs from index 0 are
        // overwritten too.
        recoloured->addAttribute(foundation::NSForegroundColorAttributeName, color,
                                 NSMakeRange(0, recoloured->length()));
        return recoloured->copy();
    } catch (const NSException& e) {
        NSLog("-----------------Exception:%@", NSString::string(e.description()));
        return itself;
    }
}

}  // namespace NSAttributedStringColor
