// What a booted app shows: the maps it made at start, each shown the app's own way, and the
// last URL the system handed it. A display pass lays every map out again, as UIKit's display
// pass does before it draws, so whatever the injector's replacements decide now is what the
// next frame shows; nothing is pushed to a map from outside.
//
// Not thread-safe: the app's run loop calls it with the app's lock held, as UIKit runs on the
// main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/apps/booted/screen_frames.h"
#include "sim/apps/booted/screen_shots.h"
#include "sim/apps/protocol_channel.h"
#include "sim/apps/protocol_session.h"
#include "sim/maps/catalogue.h"
#include "sim/maps/drawing/map_look.h"

namespace sim::apps {

// A look by name: "day", "night", "styled", "inverted", "high-contrast driving".
std::string lookName(const sim::maps::drawing::MapLook& look);

class AppScreen {
  public:
    AppScreen(std::string bundleId, std::string appName, bool duskveilActive)
        : bundleId_(std::move(bundleId)),
          appName_(std::move(appName)),
          duskveilActive_(duskveilActive) {}

    // Makes each map the app carries and shows it once; an error when the app refuses.
    sim::Status makeMaps(ProtocolSession& session,
                         const std::vector<const sim::maps::MapClassEntry*>& maps);

    struct LookChange {
        std::string id, mapClass, from, to;
    };
    // Lays every map out again the app's way and records its look; the looks that changed.
    std::vector<LookChange> displayPass(ProtocolSession& session);

    // The app, after a display pass: bundle identifier, name, pid, Duskveil active or inert,
    // each map (id, class, look, recorded state) and the last URL (or null).
    nlohmann::ordered_json status(ProtocolSession& session);
    // The screen at a scale (1...3) as a PNG file at a host path: the answer's members, or why
    // it was not written. An unchanged screen is written from the PNG kept of it.
    sim::Result<nlohmann::ordered_json> screenshot(const std::string& path, int scale);
    // After a display pass: the screen drawn ahead for whoever asked for screenshots lately
    // (ScreenShots::drawAhead), so that their next one is ready when they ask.
    void drawAhead();
    // The screen as raw pixels at `scale`, for a reader that holds frame generation `since`.
    nlohmann::ordered_json frame(unsigned long long since, unsigned scale);
    // The system hands the app a URL.
    nlohmann::ordered_json openURL(const std::string& url);

    // Whether any map looks dark now (none when the app has no maps).
    std::optional<bool> showsNight() const;
    const std::string& bundleId() const { return bundleId_; }
    const std::string& appName() const { return appName_; }

  private:
    struct Shown {
        std::string id;
        const sim::maps::MapClassEntry* entry;
        std::optional<sim::maps::drawing::MapLook> look;
    };

    // What the screen shows now: each map with a look, under its class.
    std::vector<ScreenItem> screenItems() const;
    // All the screen shows now: the maps, the app's name and its last URL.
    ScreenContent screenContent() const;

    std::string bundleId_;
    std::string appName_;
    bool duskveilActive_;
    std::vector<Shown> maps_;
    std::optional<std::string> lastURL_;
    ScreenFrames frames_;
    ScreenShots shots_;
};

}  // namespace sim::apps
