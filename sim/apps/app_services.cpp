/*
 * Supplies the functions a protocol session calls to reach the app: finding classes, reading a
 * map's state, taking its picture and asking whether a method is replaced. They are bundled as
 * callables, so the session itself needs no knowledge of maps or frameworks.
 */
#include "sim/apps/app_services.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "sim/apps/message_dispatch.h"
#include "sim/apps/screen/screen_picture.h"
#include "sim/maps/catalogue.h"
#include "sim/maps/drawing/map_drawing.h"
#include "sim/maps/map_classes.h"
#include "sim/maps/picture_file.h"
#include "sim/maps/stand_in.h"

namespace sim::apps {

namespace {

using json = nlohmann::ordered_json;

// Looks the name up first, so a class already registered loads nothing. Otherwise it loads every
// listed framework not yet loaded, without stopping at a match, and the second lookup decides the
// result.
Class classLoadingOnDemand(const std::vector<std::string>& frameworks, const std::string& name) {
    if (Class cls = objc_getClass(name)) return cls;
    for (const std::string& path : frameworks) {
        if (objc::Ref<NSBundle> bundle = NSBundle::bundleWithPath(path);
            bundle && !bundle->isLoaded()) {
            bundle->load();
        }
    }
    return objc_getClass(name);
}

sim::Result<json> snapshot(id object, const std::string& path) {
    std::optional<sim::maps::drawing::MapLook> look = sim::maps::lookOf(object);
    if (!look)
        return sim::failure(std::string(class_getName(object_getClass(object))) +
                            " is no map that draws itself");
    namespace drawing = sim::maps::drawing;
    // The map as the app's screen shows it: its town, at the size its screen gives it, at one
    // pixel per point.
    NSString* bundleId =
        NSBundle::mainBundle() ? NSBundle::mainBundle()->bundleIdentifier() : nullptr;
    const std::string seed = bundleId ? bundleId->utf8() : "";
    // Counts the catalogue entries belonging to this app, each match adding 1, because the frame's
    // size is asked for with that count.
    std::size_t shown = 0;
    for (const sim::maps::MapClassEntry& entry : sim::maps::mapCatalogue())
        shown += entry.app.bundleId == seed;
    const ScreenFrame frame = mapFrame(0, shown);
    std::shared_ptr<const drawing::MapScene> scene =
        drawing::sharedScene(seed, frame.width, frame.height);
    // The look comes from the object itself, while the scene depends only on the bundle identifier
    // and frame size.
    drawing::MapPicture picture = drawing::drawMap(*scene, *look);
    if (sim::Status written = sim::maps::writePng(picture, path); !written)
        return std::move(written).error();
    return json{{"file", path},
                {"palette", look->name},
                {"inverted", look->inverted},
                {"luminance", sim::maps::drawing::meanLuminance(picture)}};
}

}  // namespace

SessionServices appServices(std::vector<std::string> onDemandFrameworks) {
    SessionServices services;
    // The callable outlives this call, so it takes the framework list with it.
    services.classNamed = [frameworks = std::move(onDemandFrameworks)](const std::string& name) {
        return classLoadingOnDemand(frameworks, name);
    };
    services.state = [](id object) {
        ObjectTable scratch;  // the state holds values only: no object gets an id
        objc::Ref<NSDictionary> recorded = sim::maps::state(object);
        // An object without recorded state answers with an empty JSON object instead of null.
        return recorded ? objectToJson(recorded.get(), scratch) : json::object();
    };
    services.snapshot = snapshot;
    services.hooked = [](Class cls, SEL sel) {
        return sim::maps::isReplaced(class_getName(cls), sel_getName(sel));
    };
    return services;
}

}  // namespace sim::apps
