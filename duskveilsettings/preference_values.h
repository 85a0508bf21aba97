// The root page's stored values: each value row names its preference domain ("defaults"), its
// key ("key") and the notification posted after a change ("PostNotification").
#pragma once

#include "platform/preferences/PSSpecifier.h"

namespace duskveilsettings {

// The value the row shows: the one stored under its key in its domain's file, read afresh,
// else the row's "default", else none. Never writes.
objc::Ref<objc::Object> readStoredValue(const PSSpecifier* row);

// Reads the domain's file afresh (an empty dictionary when it is missing or its content is not
// a property-list dictionary), sets the row's key to `value`, writes the whole file back
// atomically and then, whether or not the write succeeded, posts the row's "PostNotification"
// when it has one. A file that is there but cannot be read whole and exactly (permission, an
// I/O error, over the size cap, a value that writing back would change) is left as it is: the
// change is not made, nothing is posted, and one line goes to the log.
void storeValue(id value, const PSSpecifier* row);

}  // namespace duskveilsettings
