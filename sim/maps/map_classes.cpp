#include "sim/maps/map_classes.h"

#include "sim/maps/catalogue.h"
#include "sim/maps/stand_in.h"

namespace sim::maps {

namespace {

// The registration of a class an app may carry, or none.
Class (*registrationOf(std::string_view name))() {
    for (const MapClassEntry& entry : mapCatalogue()) {
        if (!entry.framework.empty()) continue;  // the framework registers it when loaded
        if (entry.mapClass == name) return entry.registerClass;
        for (const CompanionClass& companion : entry.companions) {
            if (companion.name == name) return companion.registerClass;
        }
    }
    return nullptr;
}

// Not objc::cast: asking a class for its runtime class registers it, and an app must not gain
// map classes it does not carry by being looked at.
const StandIn* standInOf(const objc::Object* object) {
    return dynamic_cast<const StandIn*>(object);
}

}  // namespace

const std::vector<std::string>& appMapClassNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const MapClassEntry& entry : mapCatalogue()) {
            if (!entry.framework.empty()) continue;
            all.emplace_back(entry.mapClass);
            for (const CompanionClass& companion : entry.companions)
                all.emplace_back(companion.name);
        }
        return all;
    }();
    return names;
}

bool registerMapClass(std::string_view name) {
    auto registration = registrationOf(name);
    if (!registration) return false;
    registration();
    return true;
}

bool registerMapClasses(std::span<const std::string> names) {
    bool all = true;
    for (const auto& name : names) all = registerMapClass(name) && all;
    return all;
}

objc::Ref<foundation::NSDictionary> state(const objc::Object* object) {
    const StandIn* standIn = standInOf(object);
    return standIn ? standIn->state() : nullptr;
}

std::optional<drawing::MapLook> lookOf(const objc::Object* object) {
    const StandIn* standIn = standInOf(object);
    if (!standIn) return std::nullopt;
    return standIn->look();
}

}  // namespace sim::maps
