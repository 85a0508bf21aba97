/*
 * Hands a URL to the shared application by message, picking the method by selector at run time.
 */
#include "duskveilsettings/open_external_url.h"

#include "platform/foundation/NSDictionary.h"
#include "platform/uikit/UIApplication.h"

namespace duskveilsettings {

void openExternalURL(const NSURL* url) {
    UIApplication* application = UIApplication::sharedApplication();
    SEL newer = objc::sel("openURL:options:completionHandler:");
    if (objc::send<BOOL>(application, "respondsToSelector:", newer)) {
        objc::send<void>(application, newer, url, NSDictionary::dictionary(), nil);
    } else {
        // This method returns BOOL, so the send names that type.
        objc::send<BOOL>(application, "openURL:", url);
    }
}

}  // namespace duskveilsettings
