// The device's private frameworks that code on it loads by path, each at its one device path.
#pragma once

#include <string_view>

namespace device {

// PlacesKit: where the Photos places map, PXPlacesMapView, lives. Photos loads it when it
// first shows places; the injector loads it before installing its replacements.
inline constexpr std::string_view kPlacesKitPath =
    "/System/Library/PrivateFrameworks/PlacesKit.framework";

}  // namespace device
