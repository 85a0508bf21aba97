// openExternalURL: the settings pages' one way of handing a URL to another app.
#pragma once

#include "platform/foundation/NSURL.h"

namespace duskveilsettings {

// Asks the application object, on every call, whether it offers
// openURL:options:completionHandler:; if so it is sent with empty options and no completion
// handler, otherwise the older openURL:. The outcome is not examined.
void openExternalURL(const NSURL* url);

}  // namespace duskveilsettings
