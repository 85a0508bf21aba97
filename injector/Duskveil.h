// Duskveil: gives the map views of an app a night appearance.
//
// The library is loaded into app processes by the substrate loader (its filter, Duskveil.plist,
// matches every UIKit app). Its initialiser, injectorInit, decides once whether it is active
// in the app: only when the shared settings file switches it on for the app's bundle
// identifier. If it is, it reads the settings into NightModeState, re-reads them on every
// change notification (reloadSettings), and installs the hook table, whose replacements make
// each map draw in a dark form while night mode is on.
#pragma once

#include <atomic>
#include <span>
#include <string_view>

#include "injector/hook_table.h"
#include "injector/settings_store.h"
#include "platform/device/private_frameworks.h"

namespace duskveil {

// The framework that holds the Photos places map, loaded before the table is installed so
// that its class is in reach.
using device::kPlacesKitPath;

// The process-wide state: zero when the library is loaded, never freed. No lock guards it:
// each field is written and read whole, and relaxed order is all a reader needs, since
// nothing else is published with it.
struct NightModeState {
    std::atomic<bool> nightMode{false};     // night mode is in effect; reloadSettings only
    std::atomic<bool> followNoctis{false};  // mirror of "noctisIntegration"; reloadSettings only
    std::atomic<Class> mapStyleClass{nullptr};  // GMSMapStyle, once it was found
};
extern constinit NightModeState nightModeState;

inline bool nightModeOn() noexcept {
    return nightModeState.nightMode.load(std::memory_order_relaxed);
}

// The eighteen entries that make the maps dark, grouped by class in the order GMSMapView,
// HSIMapView, PXPlacesMapView, MKMapView, MGLMapView, TACitymapsMapView,
// AZVectorMapViewController, GMSTilesEntityProvider.
std::span<const HookEntry> hookTable();

// The library's initialiser (run once, when the library is loaded).
void injectorInit();
// Re-reads "enabled" and "noctisIntegration" (and the outside tweak's file when following it)
// into NightModeState. Also the change notification's callback, whose arguments it ignores.
void reloadSettings();

}  // namespace duskveil
