// The support e-mail that the root page's button opens.
#pragma once

#include "platform/foundation/NSURL.h"

namespace duskveilsettings {

inline constexpr char kSupportSubject[] = "Duskveil Support";

// "mailto:" + the support address + "?subject=%@&body=%@" with the subject and an empty body,
// percent-encoded as a URL query: "mailto:<address>?subject=Duskveil%20Support&body=".
objc::Ref<NSURL> supportMailURL();

}  // namespace duskveilsettings
