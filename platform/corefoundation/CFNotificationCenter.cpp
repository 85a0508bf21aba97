#include "platform/corefoundation/CFNotificationCenter.h"

#include "platform/corefoundation/DarwinCenter.h"

// The handle callers pass around; all its state lives in DarwinCenter.
struct __CFNotificationCenter {};

CFNotificationCenterRef CFNotificationCenterGetDarwinNotifyCenter() {
    static __CFNotificationCenter darwin;
    return &darwin;
}

void CFNotificationCenterAddObserver(CFNotificationCenterRef center, const void* observer,
                                     CFNotificationCallback callback, CFStringRef name,
                                     const void* /*object*/,
                                     CFNotificationSuspensionBehavior /*suspensionBehavior*/) {
    // A Darwin notification carries no object. Every behaviour while suspended is the same
    // here: a process that does not drain its socket finds the datagrams queued (up to the
    // queue's length, later posts are dropped), which is what coalescing promises.
    // Silent, as on the device; a failure the centre can mend later is said in the log.
    if (!center || !name) return;
    (void)corefoundation::detail::DarwinCenter::shared().addObserver(center, observer, callback,
                                                                     name->utf8());
}

void CFNotificationCenterRemoveObserver(CFNotificationCenterRef center, const void* observer,
                                        CFStringRef name, const void* /*object*/) {
    if (!center || !name) return;
    corefoundation::detail::DarwinCenter::shared().removeObserver(observer, name->utf8());
}

void CFNotificationCenterPostNotification(CFNotificationCenterRef center, CFStringRef name,
                                          const void* /*object*/, CFDictionaryRef /*userInfo*/,
                                          Boolean /*deliverImmediately*/) {
    if (!center || !name) return;
    corefoundation::detail::DarwinCenter::shared().post(name->utf8());
}
