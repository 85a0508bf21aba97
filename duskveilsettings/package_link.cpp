/*
 * Turns a row's title into a store address, first as text and then as a URL.
 */
#include "duskveilsettings/package_link.h"

#include <string>

#include "duskveilsettings/build_constants.h"

namespace duskveilsettings {

objc::Ref<NSString> packagePageText(const NSString* title) {
    // "My Tweak" becomes "mytweak", so the text ends in "com.kestrane.mytweak"; a null title adds
    // nothing after the prefixes.
    auto identifier = title
                          ? title->lowercaseString()->stringByReplacingOccurrencesOfString(" ", "")
                          : NSString::string("");
    return NSString::string(std::string(kPackagePagePrefix) + kPackageIdentifierPrefix)
        ->stringByAppendingString(identifier->utf8());
}

objc::Ref<NSURL> packagePageURL(const NSString* title) {
    return NSURL::URLWithString(packagePageText(title)->utf8());
}

}  // namespace duskveilsettings
