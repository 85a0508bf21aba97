/*
 * Turns the client table into one URL, chosen by what the application object answers at each call.
 */
#include "duskveilsettings/social_profile.h"

#include "duskveilsettings/build_constants.h"
#include "platform/uikit/UIApplication.h"

namespace duskveilsettings {

objc::Ref<NSURL> socialProfileURL() {
    UIApplication* application = UIApplication::sharedApplication();
    for (const SocialClient& client : kSocialClients) {
        if (objc::send<BOOL>(application, "canOpenURL:", NSURL::URLWithString(client.probe))) {
            // The name is appended as is, so each prefix must end exactly where it belongs, as
            // "screen_name=" does.
            return NSURL::URLWithString(std::string(client.profilePrefix) + kSocialAccountName);
        }
    }
    return NSURL::URLWithString(kWebProfileURL);
}

}  // namespace duskveilsettings
