// The eighteen replacements of the hook table, each beside the slot that holds what it
// replaced. "Previous" is that slot, called directly with the same receiver and selector;
// a message sent to the receiver runs whatever its class has now, so for `setMapStyle:` and
// `_setShowsNightMode:` it reaches the replacements of GMSMapView `setMapStyle:` and of
// PXPlacesMapView and MKMapView `_setShowsNightMode:`.
//
// The `layoutSubviews` replacements of PXPlacesMapView and MKMapView send
// `_setShowsNightMode:` without asking whether the view responds to it:
// the runtime answers a message that a class does not implement with nothing, so a map view
// without a night mode of its own goes on as before.
#include "injector/Duskveil.h"
#include "injector/night_builders.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSURL.h"
#include "platform/quartzcore/CAFilter.h"

namespace duskveil {

namespace {

using objc::Ref;
using objc::send;
using substrate::Imp;
using Object = objc::Object;

// The selectors the replacements send, interned once rather than on every call.
struct Selectors {
    SEL setMapStyle = objc::sel("setMapStyle:");
    SEL setShowsNightMode = objc::sel("_setShowsNightMode:");
    SEL layer = objc::sel("layer");
    SEL setFilters = objc::sel("setFilters:");
    SEL respondsToSelector = objc::sel("respondsToSelector:");
    SEL setNightMode = objc::sel("setNightMode:");
    SEL setPreferHighContrastDrivingStyle = objc::sel("setPreferHighContrastDrivingStyle:");
};
const Selectors& selectors() {
    static const Selectors once;
    return once;
}

// GMSMapView: willMoveToSuperview:, mapStyle, setMapStyle:.
Imp<void, id> previousWillMoveToSuperview;
void willMoveToSuperview(id self, SEL cmd, id newSuperview) {
    if (nightModeOn())
        send<void>(self, selectors().setMapStyle, nil);  // setMapStyle: stores the night style
    previousWillMoveToSuperview(self, cmd, newSuperview);
}

Imp<Ref<Object>> previousMapStyle;
Ref<Object> mapStyle(id self, SEL cmd) {
    if (nightModeOn()) return buildNightStyle();
    return previousMapStyle(self, cmd);
}

Imp<void, id> previousSetMapStyle;
void setMapStyle(id self, SEL cmd, id style) {
    if (nightModeOn()) {
        previousSetMapStyle(self, cmd, buildNightStyle());
        return;
    }
    previousSetMapStyle(self, cmd, style);
}

// HSIMapView: mapScheme, setMapScheme:.
Imp<Ref<Object>> previousMapScheme;
Ref<Object> mapScheme(id self, SEL cmd) {
    Ref<Object> scheme = previousMapScheme(self, cmd);
    return nightModeOn() ? nightScheme(scheme) : scheme;
}

Imp<void, id> previousSetMapScheme;
void setMapScheme(id self, SEL cmd, id scheme) {
    if (nightModeOn()) {
        previousSetMapScheme(self, cmd, nightScheme(scheme));
        return;
    }
    previousSetMapScheme(self, cmd, scheme);
}

// PXPlacesMapView and MKMapView: the same four replacements (layoutSubviews,
// _showsNightMode, showsNightMode, _setShowsNightMode:), each class with slots of its own.
template <Imp<void>& previous>
void layoutSubviewsShowingNightMode(id self, SEL cmd) {
    previous(self, cmd);
    if (nightModeOn()) send<void>(self, selectors().setShowsNightMode, YES);
}

template <Imp<BOOL>& previous>
BOOL showsNightModeWhileOn(id self, SEL cmd) {
    if (nightModeOn()) return YES;
    return previous(self, cmd);
}

template <Imp<void, BOOL>& previous>
void setShowsNightModeWhileOn(id self, SEL cmd, BOOL on) {
    previous(self, cmd, nightModeOn() ? YES : on);
}

Imp<void> previousPlacesLayoutSubviews;
Imp<BOOL> previousPlacesPrivateShowsNightMode;
Imp<BOOL> previousPlacesShowsNightMode;
Imp<void, BOOL> previousPlacesSetShowsNightMode;

Imp<void> previousMapKitLayoutSubviews;
Imp<BOOL> previousMapKitPrivateShowsNightMode;
Imp<BOOL> previousMapKitShowsNightMode;
Imp<void, BOOL> previousMapKitSetShowsNightMode;

// MGLMapView: styleURL, setStyleURL:.
Imp<Ref<Object>> previousStyleURL;
Ref<Object> styleURL(id self, SEL cmd) {
    if (nightModeOn()) return foundation::NSURL::URLWithString(kDarkStyleURL);
    return previousStyleURL(self, cmd);
}

Imp<void, id> previousSetStyleURL;
void setStyleURL(id self, SEL cmd, id url) {
    if (nightModeOn()) {
        previousSetStyleURL(self, cmd, foundation::NSURL::URLWithString(kDarkStyleURL));
        return;
    }
    previousSetStyleURL(self, cmd, url);
}

// TACitymapsMapView: layoutSubviews.
Imp<void> previousCitymapsLayoutSubviews;
void citymapsLayoutSubviews(id self, SEL cmd) {
    if (nightModeOn()) {
        auto filters =
            foundation::NSArray::arrayWithObject(CAFilter::filterWithName(kInvertFilterName));
        Ref<Object> layer = send<Ref<Object>>(self, selectors().layer);
        send<void>(layer, selectors().setFilters, filters);
    }
    previousCitymapsLayoutSubviews(self, cmd);
}

// AZVectorMapViewController `viewDidLoad` and GMSTilesEntityProvider `updateGlobalMapStyle`:
// classes that offer a dark mode of their own, used when they have it.
void sendYesIfResponds(id self, SEL selector) {
    if (send<BOOL>(self, selectors().respondsToSelector, selector)) send<void>(self, selector, YES);
}

Imp<void> previousViewDidLoad;
void viewDidLoad(id self, SEL cmd) {
    previousViewDidLoad(self, cmd);
    if (nightModeOn()) sendYesIfResponds(self, selectors().setNightMode);
}

Imp<void> previousUpdateGlobalMapStyle;
void updateGlobalMapStyle(id self, SEL cmd) {
    previousUpdateGlobalMapStyle(self, cmd);
    if (nightModeOn()) sendYesIfResponds(self, selectors().setPreferHighContrastDrivingStyle);
}

}  // namespace

std::span<const HookEntry> hookTable() {
    static const HookEntry table[] = {
        hook("GMSMapView", "willMoveToSuperview:", willMoveToSuperview,
             previousWillMoveToSuperview),
        hook("GMSMapView", "mapStyle", mapStyle, previousMapStyle),
        hook("GMSMapView", "setMapStyle:", setMapStyle, previousSetMapStyle),
        hook("HSIMapView", "mapScheme", mapScheme, previousMapScheme),
        hook("HSIMapView", "setMapScheme:", setMapScheme, previousSetMapScheme),
        hook("PXPlacesMapView", "layoutSubviews",
             layoutSubviewsShowingNightMode<previousPlacesLayoutSubviews>,
             previousPlacesLayoutSubviews),
        hook("PXPlacesMapView", "_showsNightMode",
             showsNightModeWhileOn<previousPlacesPrivateShowsNightMode>,
             previousPlacesPrivateShowsNightMode),
        hook("PXPlacesMapView", "showsNightMode",
             showsNightModeWhileOn<previousPlacesShowsNightMode>, previousPlacesShowsNightMode),
        hook("PXPlacesMapView",
             "_setShowsNightMode:", setShowsNightModeWhileOn<previousPlacesSetShowsNightMode>,
             previousPlacesSetShowsNightMode),
        hook("MKMapView", "layoutSubviews",
             layoutSubviewsShowingNightMode<previousMapKitLayoutSubviews>,
             previousMapKitLayoutSubviews),
        hook("MKMapView", "_showsNightMode",
             showsNightModeWhileOn<previousMapKitPrivateShowsNightMode>,
             previousMapKitPrivateShowsNightMode),
        hook("MKMapView", "showsNightMode", showsNightModeWhileOn<previousMapKitShowsNightMode>,
             previousMapKitShowsNightMode),
        hook("MKMapView",
             "_setShowsNightMode:", setShowsNightModeWhileOn<previousMapKitSetShowsNightMode>,
             previousMapKitSetShowsNightMode),
        hook("MGLMapView", "styleURL", styleURL, previousStyleURL),
        hook("MGLMapView", "setStyleURL:", setStyleURL, previousSetStyleURL),
        hook("TACitymapsMapView", "layoutSubviews", citymapsLayoutSubviews,
             previousCitymapsLayoutSubviews),
        hook("AZVectorMapViewController", "viewDidLoad", viewDidLoad, previousViewDidLoad),
        hook("GMSTilesEntityProvider", "updateGlobalMapStyle", updateGlobalMapStyle,
             previousUpdateGlobalMapStyle),
    };
    return table;
}

}  // namespace duskveil
