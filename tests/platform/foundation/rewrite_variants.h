// The two settings dictionaries that plist_rewriter alternates between: large enough that a
// reader catching a half-written file would notice.
#pragma once

#include <string>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

inline objc::Ref<NSMutableDictionary> rewriteVariant(int which) {
    auto dict = NSMutableDictionary::dictionary();
    dict->setObject(NSNumber::numberWithBool(which == 1), "enabled");
    for (int i = 0; i < 40; ++i) {
        dict->setObject(NSString::string(std::string(20, which ? 'b' : 'a')),
                        "Settings-com.example.app" + std::to_string(i));
    }
    return dict;
}
