/*
 * Composes the support message's mailto: text from a format, then encodes it whole and wraps it in
 * a URL.
 */
#include "duskveilsettings/support_mail.h"

#include <string>

#include "duskveilsettings/build_constants.h"
#include "platform/foundation/NSCharacterSet.h"
#include "platform/foundation/NSString.h"

namespace duskveilsettings {

objc::Ref<NSURL> supportMailURL() {
    const std::string format = std::string("mailto:") + kSupportMailAddress + "?subject=%@&body=%@";
    auto text =
        NSString::stringWithFormat(format, NSString::string(kSupportSubject), NSString::string(""));
    // Encoding must follow formatting, or the "%" of each "%@" would itself become "%25"; the
    // query set keeps "?", "&" and "=" intact.
    auto encoded = text->stringByAddingPercentEncodingWithAllowedCharacters(
        NSCharacterSet::URLQueryAllowedCharacterSet());
    return NSURL::URLWithString(encoded->utf8());
}

}  // namespace duskveilsettings
