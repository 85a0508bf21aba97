/*
 * Keeps the list of maps an app made and turns it into a session's answers: status, screenshots
 * and raw frames. makeMaps fills the list, and each displayPass shows every map through the
 * session and records the look it then finds. The answers use those recorded looks without
 * refreshing them, so a pass has to come first. Screenshots and frames are drawn from one
 * ScreenContent value, which their two caches compare to tell whether the screen changed.
 */
#include "sim/apps/booted/app_screen.h"

#include <unistd.h>

#include "sim/apps/booted/session_channel.h"
#include "sim/apps/screen/screen_picture.h"
#include "sim/apps/show_map.h"
#include "sim/maps/drawing/map_picture.h"
#include "sim/maps/map_classes.h"
#include "sim/maps/picture_file.h"

namespace sim::apps {

namespace {
using json = nlohmann::ordered_json;
}

std::string lookName(const sim::maps::drawing::MapLook& look) {
    // Inversion hides the look's own name: an inverted look named "day" reads "inverted", so
    // showsNight counts it as dark.
    return look.inverted ? "inverted" : look.name;
}

sim::Status AppScreen::makeMaps(ProtocolSession& session,
                                const std::vector<const sim::maps::MapClassEntry*>& maps) {
    SessionChannel channel(session);
    for (const sim::maps::MapClassEntry* map : maps) {
        sim::Result<nlohmann::json> made = channel.require("new " + std::string(map->mapClass));
        // Maps made before the refusal stay in maps_, but no pass runs over them here.
        if (!made) return std::move(made).error();
        maps_.push_back({made->value("id", ""), map, std::nullopt});
    }
    // Maps just added have no look to compare with, so this pass reports no change for them and
    // its result can be dropped.
    displayPass(session);
    return {};
}

std::vector<AppScreen::LookChange> AppScreen::displayPass(ProtocolSession& session) {
    SessionChannel channel(session);
    std::vector<LookChange> changes;
    for (Shown& shown : maps_) {
        // A map that refuses to be shown keeps the look it had; the pass goes on.
        (void)showMap(channel, *shown.entry, shown.id);
        std::optional<sim::maps::drawing::MapLook> look =
            sim::maps::lookOf(session.objects().find(shown.id));
        // A change needs a look on both sides: day, then none, then night reports nothing, as the
        // gap overwrites the old look.
        if (look && shown.look && lookName(*look) != lookName(*shown.look)) {
            changes.push_back({shown.id, std::string(shown.entry->mapClass), lookName(*shown.look),
                               lookName(*look)});
        }
        shown.look = look;
    }
    return changes;
}

std::optional<bool> AppScreen::showsNight() const {
    if (maps_.empty()) return std::nullopt;
    for (const Shown& shown : maps_) {
        // Any look but "day" counts, "styled" included; a map without a look does not.
        if (shown.look && lookName(*shown.look) != "day") return true;
    }
    return false;
}

json AppScreen::status(ProtocolSession& session) {
    json maps = json::array();
    for (const Shown& shown : maps_) {
        json answer = session.answer("state " + shown.id);
        json state = answer.contains("state") ? answer["state"] : json::object();
        maps.push_back({{"id", shown.id},
                        {"class", shown.entry->mapClass},
                        {"look", shown.look ? lookName(*shown.look) : "none"},
                        {"state", std::move(state)}});
    }
    return {{"bundleId", bundleId_},   {"name", appName_},
            {"pid", ::getpid()},       {"duskveil", duskveilActive_ ? "active" : "inert"},
            {"maps", std::move(maps)}, {"lastURL", lastURL_ ? json(*lastURL_) : json(nullptr)}};
}

std::vector<ScreenItem> AppScreen::screenItems() const {
    std::vector<ScreenItem> items;
    for (const Shown& shown : maps_) {
        // A map without a look is left out, so a screenshot of two maps, one of them without,
        // answers "maps" 1 but lists two "looks".
        if (shown.look) items.push_back({std::string(shown.entry->mapClass), *shown.look});
    }
    return items;
}

ScreenContent AppScreen::screenContent() const {
    return {bundleId_, appName_, screenItems(), lastURL_};
}

sim::Result<json> AppScreen::screenshot(const std::string& path, int scale) {
    const ScreenContent content = screenContent();
    // Points into the shot kept by shots_, which the next draw there replaces.
    const ScreenShots::Shot* shot = shots_.shot(content, scale, ScreenShots::Clock::now());
    if (!shot) return sim::failure("the picture could not be encoded as PNG");
    if (sim::Status written = sim::maps::writePngBytes(shot->png, path); !written)
        return std::move(written).error();
    // The looks this picture shows, in the order `status` lists the maps, so that a reader
    // labels the picture with the looks of its own time without asking again.
    json looks = json::array();
    for (const Shown& shown : maps_) looks.push_back(shown.look ? lookName(*shown.look) : "none");
    return json{{"file", path},
                {"maps", content.maps.size()},
                {"looks", std::move(looks)},
                {"scale", scale},
                {"width", shot->width},
                {"height", shot->height},
                {"luminance", shot->luminance}};
}

void AppScreen::drawAhead() {
    shots_.drawAhead(screenContent(), ScreenShots::Clock::now());
}

json AppScreen::frame(unsigned long long since, unsigned scale) {
    return frames_.frame(screenContent(), since, scale);
}

json AppScreen::openURL(const std::string& url) {
    // The URL is part of ScreenContent, so a different one makes the next picture be drawn anew.
    lastURL_ = url;
    return {{"app", bundleId_}, {"url", url}};
}

}  // namespace sim::apps
