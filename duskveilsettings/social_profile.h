// The maker's social-network profile: in the first client app the device can open, in the
// order of kSocialClients, else on the web site.
#pragma once

#include <string>

#include "platform/foundation/NSURL.h"

namespace duskveilsettings {

struct SocialClient {
    const char* probe;          // the bare scheme asked with canOpenURL:
    const char* profilePrefix;  // followed directly by the account name
};

inline constexpr SocialClient kSocialClients[] = {
    {"tweetbot:", "tweetbot:///user_profile/"},
    {"twitterrific:", "twitterrific:///profile?screen_name="},
    {"tweetings:", "tweetings:///user?screen_name="},
    {"twitter:", "twitter://user?screen_name="},  // two slashes, as that app expects
};

// The profile URL to open: asks the application object canOpenURL: for each client's probe
// in order, stopping at the first yes; the web profile when none answers yes.
objc::Ref<NSURL> socialProfileURL();

}  // namespace duskveilsettings
