#include "duskveilsettings/preference_values.h"

#include "platform/corefoundation/CFNotificationCenter.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSString.h"

namespace duskveilsettings {

namespace {

// "/User/Library/Preferences/<domain>.plist"; on the device "/User" is the mobile user's home.
objc::Ref<NSString> preferenceFilePath(const PSSpecifier* row) {
    return NSString::stringWithFormat("/User/Library/Preferences/%@.plist",
                                      row->propertyForKey("defaults"));
}

}  // namespace

objc::Ref<objc::Object> readStoredValue(const PSSpecifier* row) {
    if (!row) return nullptr;
    auto stored = NSDictionary::dictionaryWithContentsOfFile(preferenceFilePath(row)->utf8());
    if (id value = stored ? stored->objectForKey(row->propertyForKey("key")) : nil) {
        return objc::Ref<objc::Object>::retain(value);
    }
    return objc::Ref<objc::Object>::retain(row->propertyForKey("default"));
}

void storeValue(id value, const PSSpecifier* row) {
    if (!row) return;
    const objc::Ref<NSString> path = preferenceFilePath(row);
    // A file that is there but could not be read whole and exactly is left as it is: replacing
    // it with only this change would lose every other switch it holds.
    NSMutableDictionary::ContentsToRewrite file =
        NSMutableDictionary::contentsToRewriteFile(path->utf8());
    if (!file.mayReplace) {
        NSLog("Duskveil settings: %@ left unchanged, %@ not stored: %@", path,
              row->propertyForKey("key"), NSString::string(file.why));
        return;
    }
    const objc::Ref<NSMutableDictionary>& stored = file.dictionary;
    stored->setObject(value, row->propertyForKey("key"));
    stored->writeToFile(path->utf8(), true);  // a failed write is not reported
    if (auto* name = objc::cast<NSString>(row->propertyForKey("PostNotification"))) {
        CFNotificationCenterPostNotification(CFNotificationCenterGetDarwinNotifyCenter(), name,
                                             nullptr, nullptr, true);
    }
}

}  // namespace duskveilsettings
