// The Darwin notification centre: bare names delivered system-wide, across processes.
#pragma once

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"

using Boolean = bool;
using CFStringRef = const foundation::NSString*;
using CFDictionaryRef = const foundation::NSDictionary*;

struct __CFNotificationCenter;
using CFNotificationCenterRef = __CFNotificationCenter*;

using CFNotificationCallback = void (*)(CFNotificationCenterRef center, void* observer,
                                        CFStringRef name, const void* object,
                                        CFDictionaryRef userInfo);

enum CFNotificationSuspensionBehavior {
    CFNotificationSuspensionBehaviorDrop = 1,
    CFNotificationSuspensionBehaviorCoalesce = 2,
    CFNotificationSuspensionBehaviorHold = 3,
    CFNotificationSuspensionBehaviorDeliverImmediately = 4,
};

// The one Darwin centre of this process, joined to every other process of the device root.
CFNotificationCenterRef CFNotificationCenterGetDarwinNotifyCenter();

// From now on, `callback` runs on this process's delivery thread once for each delivered
// notification `name`, posted by any process of the device (this one included).
void CFNotificationCenterAddObserver(CFNotificationCenterRef center, const void* observer,
                                     CFNotificationCallback callback, CFStringRef name,
                                     const void* object,
                                     CFNotificationSuspensionBehavior suspensionBehavior);

// Ends what CFNotificationCenterAddObserver began for `observer` (none included) and `name`:
// once it returns, the callback runs no more for later posts and the observation's socket is
// gone from the name's folder. A Darwin notification carries no object, so `object` is ignored.
void CFNotificationCenterRemoveObserver(CFNotificationCenterRef center, const void* observer,
                                        CFStringRef name, const void* object);

// Sends `name` to every observer of it on the device; never blocks. No object and no user
// information travel with a Darwin notification.
void CFNotificationCenterPostNotification(CFNotificationCenterRef center, CFStringRef name,
                                          const void* object, CFDictionaryRef userInfo,
                                          Boolean deliverImmediately);
