/*
 * Ties one flag and one counter to runtime selectors through the StandIn templates, so both
 * getters read the field that the setter writes. The C++ accessors read under the lock.
 */
#include "sim/maps/night_mode_map_view.h"

#include "platform/foundation/NSNumber.h"

namespace sim::maps {

void NightModeMapView::defineMethods(Class cls) {
    defineCountedAction<&NightModeMapView::layouts_>(cls, "layoutSubviews");
    defineRecordedGetter<&NightModeMapView::nightMode_>(cls, "_showsNightMode");
    defineRecordedGetter<&NightModeMapView::nightMode_>(cls, "showsNightMode");
    defineRecordedSetter<&NightModeMapView::nightMode_>(cls, "_setShowsNightMode:");
}

bool NightModeMapView::showsNightMode() const {
    return locked(nightMode_);
}

int NightModeMapView::layoutCount() const {
    return locked(layouts_);
}

void NightModeMapView::addState(foundation::NSMutableDictionary& state) const {
    // Plain reads: state() holds the mutex here, and locked() would take it again.
    state.setObject(NSNumber::numberWithBool(nightMode_), "showsNightMode");
    state.setObject(NSNumber::numberWithInteger(layouts_), "layoutCount");
}

}  // namespace sim::maps
