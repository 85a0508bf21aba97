#include "sim/maps/toolkits/vector_maps.h"

#include "platform/foundation/NSNumber.h"

namespace sim::maps {

Class AZVectorMapViewController::staticClass() {
    static Class cls =
        registerStandInClass<AZVectorMapViewController>("AZVectorMapViewController", [](Class c) {
            defineRecordedAction(c, "viewDidLoad");
            defineRecordedSetter<&AZVectorMapViewController::nightMode_>(c, "setNightMode:");
        });
    return cls;
}

bool AZVectorMapViewController::nightMode() const {
    return locked(nightMode_);
}

drawing::MapLook AZVectorMapViewController::look() const {
    return {nightMode() ? drawing::nightPalette() : drawing::dayPalette()};
}

void AZVectorMapViewController::addState(foundation::NSMutableDictionary& state) const {
    state.setObject(NSNumber::numberWithBool(nightMode_), "nightMode");
}

}  // namespace sim::maps
