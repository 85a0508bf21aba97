#include "sim/maps/toolkits/vector_maps.h"

#include "platform/foundation/NSNumber.h"

namespace sim::maps {

namespace {

// VectorMaps' day map: mint land, grey-blue water, ochre highways drawn very wide, pine-green
// labels.
drawing::MapPalette ownDayPalette() {
    using drawing::rgb;
    return {"day",         rgb(0xeef3ea), rgb(0xa9cfe0), rgb(0xc3e3b5), rgb(0xe9b85c),
            rgb(0xb98b35), rgb(0xffffff), rgb(0xb9c2b4), rgb(0xfbfdf9), rgb(0xcfd7cb),
            rgb(0x6f8a7a), rgb(0x2f6f8f), rgb(0xffffff), rgb(0x27433a)};
}
constexpr drawing::RoadWidths kOwnRoads{2.5, 4, 9};

}  // namespace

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
    return {nightMode() ? drawing::nightPalette() : ownDayPalette(), kOwnRoads};
}

void AZVectorMapViewController::addState(foundation::NSMutableDictionary& state) const {
    state.setObject(NSNumber::numberWithBool(nightMode_), "nightMode");
}

}  // namespace sim::maps
