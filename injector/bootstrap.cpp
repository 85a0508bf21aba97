// injectorInit: decides once whether the library is active in this app, and if it is, makes
// it so: PlacesKit loaded, settings read, the change notification observed, the table installed.
#include <string>

#include "injector/Duskveil.h"
#include "injector/bootstrap.h"
#include "platform/corefoundation/CFNotificationCenter.h"
#include "platform/foundation/BoolValue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDictionary.h"

namespace duskveil {

namespace {

void settingsChanged(CFNotificationCenterRef, void*, CFStringRef, const void*, CFDictionaryRef) {
    reloadSettings();
}

// The gate: the app has a bundle identifier, the settings file reads, and the app's own key
// in it is true.
bool activeInThisApp() {
    NSBundle* app = NSBundle::mainBundle();
    NSString* identifier = app ? app->bundleIdentifier() : nullptr;
    if (!identifier) return false;
    auto settings = NSDictionary::dictionaryWithContentsOfFile(kSettingsPath);
    if (!settings) return false;
    const std::string perAppKey = std::string(kPerAppKeyPrefix) + identifier->utf8();
    return foundation::boolValue(settings->objectForKey(perAppKey));
}

}  // namespace

void injectorInit(std::span<const HookEntry> table, InitStepWatch afterEachStep, void* context) {
    if (!activeInThisApp()) return;  // inert: the app runs exactly as it would without us
    const auto stepDone = [&] {
        if (afterEachStep) afterEachStep(context);
    };
    // The places map's class exists only once its framework is loaded; the outcome of the
    // load does not matter, its entries simply find no class.
    if (auto placesKit = NSBundle::bundleWithPath(kPlacesKitPath);
        placesKit && !placesKit->isLoaded()) {
        placesKit->load();
    }
    stepDone();
    // The settings are read before anything can call a replacement, so the first call already
    // sees them; the observer comes before the replacements, so no change made once they run
    // goes unheard.
    reloadSettings();
    stepDone();
    const auto name = NSString::string(kSettingsChangedNotification);
    CFNotificationCenterAddObserver(CFNotificationCenterGetDarwinNotifyCenter(), nullptr,
                                    settingsChanged, name, nullptr,
                                    CFNotificationSuspensionBehaviorCoalesce);
    stepDone();
    installHookTable(table);
    stepDone();
}

void injectorInit() {
    injectorInit(hookTable());
}

}  // namespace duskveil
