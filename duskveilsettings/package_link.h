// A product's page in the package store, from the title of its row.
#pragma once

#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"

namespace duskveilsettings {

inline constexpr char kPackageIdentifierPrefix[] = "com.kestrane.";

// The text PackagePagePrefix + "com.kestrane." + the title lowered (Unicode default mapping)
// with every space U+0020 removed; other white space, a tab say, stays. Nothing is escaped.
objc::Ref<NSString> packagePageText(const NSString* title);
// That text as a URL; none when it is not a valid URL.
objc::Ref<NSURL> packagePageURL(const NSString* title);

}  // namespace duskveilsettings
