/*
 * Holds the table that ties each map class to its app, to the messages that show it and to the
 * state key that sums up its look, and finds an entry by class name. The table is built on the
 * first call and shared by later callers, who get references or pointers into it rather than
 * copies. Building it only stores the addresses of the registering functions; no class is
 * registered until a caller calls one.
 */
#include "sim/maps/catalogue.h"

#include "platform/device/private_frameworks.h"
#include "sim/maps/toolkits/citymaps.h"
#include "sim/maps/toolkits/google_maps.h"
#include "sim/maps/toolkits/hsi_maps.h"
#include "sim/maps/toolkits/mapbox.h"
#include "sim/maps/toolkits/mapkit.h"
#include "sim/maps/toolkits/placeskit.h"
#include "sim/maps/toolkits/vector_maps.h"

namespace sim::maps {

namespace {
// The Google Maps app carries two of the map classes.
constexpr CarryingApp kGoogleMaps{"GoogleMaps", "com.google.Maps", "comgooglemaps"};
}  // namespace

const std::vector<MapClassEntry>& mapCatalogue() {
    // Each hookedSelector is also among its entry's show messages, so showing the map reaches the
    // method the injector replaces. Where the look is set by another message, that one comes
    // first: MKMapView gets "_setShowsNightMode:" with NO, then "layoutSubviews". String arguments
    // carry their own quotes, while NO and nil stand bare. Initialisers must keep the order of the
    // struct's fields, and a framework or companions left out are empty.
    static const std::vector<MapClassEntry> entries = {
        {.mapClass = "MKMapView",
         .registerClass = &MKMapView::staticClass,
         .app = {"Maps", "com.apple.Maps", "maps"},
         .show = {{"", "_setShowsNightMode:", "NO"}, {"", "layoutSubviews", ""}},
         .hookedSelector = "layoutSubviews",
         .summary = {"showsNightMode", SummaryForm::YesNo}},
        {.mapClass = "PXPlacesMapView",
         .registerClass = &PXPlacesMapView::staticClass,
         .app = {"Photos", "com.apple.mobileslideshow", "photos-redirect"},
         .framework = device::kPlacesKitPath,
         .show = {{"", "_setShowsNightMode:", "NO"}, {"", "layoutSubviews", ""}},
         .hookedSelector = "layoutSubviews",
         .summary = {"showsNightMode", SummaryForm::YesNo}},
        {.mapClass = "GMSMapView",
         .registerClass = &GMSMapView::staticClass,
         .app = kGoogleMaps,
         .companions = {{"GMSMapStyle", &GMSMapStyle::staticClass}},
         // The app's own style is the default one: none.
         .show = {{"", "setMapStyle:", "nil"}, {"", "willMoveToSuperview:", "nil"}},
         .hookedSelector = "setMapStyle:",
         .summary = {"mapStyle", SummaryForm::RuleCount}},
        {.mapClass = "GMSTilesEntityProvider",
         .registerClass = &GMSTilesEntityProvider::staticClass,
         .app = kGoogleMaps,
         .show = {{"", "setPreferHighContrastDrivingStyle:", "NO"},
                  {"", "updateGlobalMapStyle", ""}},
         .hookedSelector = "updateGlobalMapStyle",
         .summary = {"preferHighContrastDrivingStyle", SummaryForm::YesNo}},
        {.mapClass = "MGLMapView",
         .registerClass = &MGLMapView::staticClass,
         .app = {"MapboxApp", "com.mapbox.MapboxApp", "mapboxapp"},
         .show = {{"", "setStyleURL:", "\"mapbox://styles/mapbox/streets-v9\""}},
         .hookedSelector = "setStyleURL:",
         .summary = {"styleURL", SummaryForm::Text}},
        {.mapClass = "HSIMapView",
         .registerClass = &HSIMapView::staticClass,
         .app = {"HSIMaps", "com.here.HSIMaps", "hsimaps"},
         .show = {{"", "setMapScheme:", "\"normal.day\""}},
         .hookedSelector = "setMapScheme:",
         .summary = {"mapScheme", SummaryForm::Text}},
        {.mapClass = "TACitymapsMapView",
         .registerClass = &TACitymapsMapView::staticClass,
         .app = {"Citymaps", "com.tripadvisor.Citymaps", "citymaps"},
         // The app's own look: no filter on the map's layer.
         .show = {{"layer", "setFilters:", "nil"}, {"", "layoutSubviews", ""}},
         .hookedSelector = "layoutSubviews",
         .summary = {"layerFilters", SummaryForm::NameList}},
        {.mapClass = "AZVectorMapViewController",
         .registerClass = &AZVectorMapViewController::staticClass,
         .app = {"VectorMaps", "com.azimut.VectorMaps", "vectormaps"},
         .show = {{"", "setNightMode:", "NO"}, {"", "viewDidLoad", ""}},
         .hookedSelector = "viewDidLoad",
         .summary = {"nightMode", SummaryForm::YesNo}},
    };
    // The vector is const and lives until the process exits, so references into it stay good.
    return entries;
}

// Compares whole names, case included, in table order. "GMSMapView" gives its entry, but
// "GMSMapStyle" gives null, because it is listed only as a companion of that entry. The pointer
// leads into the shared table and is not the caller's to free.
const MapClassEntry* catalogueEntry(std::string_view mapClass) {
    for (const MapClassEntry& entry : mapCatalogue()) {
        if (entry.mapClass == mapClass) return &entry;
    }
    return nullptr;
}

}  // namespace sim::maps
