/*
 * Registers two map classes with the Objective-C runtime and supplies their methods as plain
 * functions. Each message is recorded on its object, and a setter then stores its flag under the
 * object's mutex, which the public getters take too. addState puts the flag into the state
 * dictionary under a key the catalogue also names.
 */
#include "sim/maps/app_map_classes.h"

#include "platform/foundation/NSNumber.h"

namespace sim::maps {

// Functions in the shape the runtime calls: self, then the selector, then the arguments. Both
// classes name this struct a friend, which lets the setters write their private flags.
struct AppMapClassMethods {
    static void viewDidLoad(id self, SEL) {
        static_cast<AZVectorMapViewController*>(self)->record("viewDidLoad");
    }
    static void setNightMode(id self, SEL, BOOL on) {
        auto* controller = static_cast<AZVectorMapViewController*>(self);
        // Recorded before the lock is taken, so record is not called here with the object's mutex
        // held.
        controller->record("setNightMode: " + describeArgument(on));
        std::lock_guard lock(controller->mutex());
        controller->nightMode_ = on;
    }
    // Leaves a record only; the flag changes in the setter below alone.
    static void updateGlobalMapStyle(id self, SEL) {
        static_cast<GMSTilesEntityProvider*>(self)->record("updateGlobalMapStyle");
    }
    static void setPreferHighContrastDrivingStyle(id self, SEL, BOOL on) {
        auto* provider = static_cast<GMSTilesEntityProvider*>(self);
        provider->record("setPreferHighContrastDrivingStyle: " + describeArgument(on));
        std::lock_guard lock(provider->mutex());
        provider->highContrast_ = on;
    }
};

Class AZVectorMapViewController::staticClass() {
    // The static's initialiser runs once, even when several threads ask first, and callers get the
    // class only after its methods are defined.
    static Class cls = [] {
        Class c = objc::registerClass("AZVectorMapViewController", NSObject::staticClass(),
                                      objc::factoryFor<AZVectorMapViewController>());
        defineMethod<void>(c, "viewDidLoad", AppMapClassMethods::viewDidLoad);
        defineMethod<void, BOOL>(c, "setNightMode:", AppMapClassMethods::setNightMode);
        return c;
    }();
    return cls;
}

bool AZVectorMapViewController::nightMode() const {
    std::lock_guard lock(mutex());
    return nightMode_;
}

// The catalogue's summary for this class looks the state up by this same key, so the two must
// change together.
void AZVectorMapViewController::addState(foundation::NSMutableDictionary& state) const {
    state.setObject(NSNumber::numberWithBool(nightMode_), "nightMode");
}

Class GMSTilesEntityProvider::staticClass() {
    static Class cls = [] {
        Class c = objc::registerClass("GMSTilesEntityProvider", NSObject::staticClass(),
                                      objc::factoryFor<GMSTilesEntityProvider>());
        defineMethod<void>(c, "updateGlobalMapStyle", AppMapClassMethods::updateGlobalMapStyle);
        defineMethod<void, BOOL>(c, "setPreferHighContrastDrivingStyle:",
                                 AppMapClassMethods::setPreferHighContrastDrivingStyle);
        return c;
    }();
    return cls;
}

bool GMSTilesEntityProvider::prefersHighContrastDrivingStyle() const {
    std::lock_guard lock(mutex());
    return highContrast_;
}

void GMSTilesEntityProvider::addState(foundation::NSMutableDictionary& state) const {
    state.setObject(NSNumber::numberWithBool(highContrast_), "preferHighContrastDrivingStyle");
}

}  // namespace sim::maps
