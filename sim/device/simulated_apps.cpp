/*
 * Keeps the simulated device's apps as "<name>.app" folders, each described by an Info.plist, and
 * derives the built-in ones from the map catalogue. installApp writes a SimulatedApp out through
 * infoPlistOf, and installedApps turns the folders back into SimulatedApps through readApp, so a
 * key changed on one side must change on the other. Lookup and removal go through installedApps
 * and so read the disk afresh on each call; only the built-in list stays in memory.
 */
#include "sim/device/simulated_apps.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "platform/device/device_root.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "sim/maps/catalogue.h"

namespace sim {

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

objc::Ref<NSArray> stringArray(const std::vector<std::string>& texts) {
    std::vector<objc::Ref<objc::Object>> strings;
    for (const std::string& text : texts) strings.push_back(NSString::string(text));
    return NSArray::arrayWithObjects(std::move(strings));
}

// A value of another type gives an empty list, and elements that are not strings are skipped, so
// an odd plist loses entries instead of failing the read.
std::vector<std::string> stringsOf(id value) {
    std::vector<std::string> texts;
    if (auto* array = objc::cast<NSArray>(value)) {
        for (const auto& element : array->objects()) {
            if (auto* text = objc::cast<NSString>(element.get())) texts.push_back(text->utf8());
        }
    }
    return texts;
}

std::string stringOf(id value) {
    auto* text = objc::cast<NSString>(value);
    return text ? text->utf8() : std::string();
}

objc::Ref<NSDictionary> infoPlistOf(const SimulatedApp& app) {
    auto info = NSMutableDictionary::dictionary();
    info->setObject(NSString::string(app.bundleId), "CFBundleIdentifier");
    info->setObject(NSString::string(app.name), "CFBundleExecutable");
    info->setObject(NSString::string(app.name), "CFBundleName");
    auto urlType = NSMutableDictionary::dictionary();
    urlType->setObject(NSString::string(app.bundleId), "CFBundleURLName");
    urlType->setObject(stringArray(app.urlSchemes), "CFBundleURLSchemes");
    info->setObject(NSArray::arrayWithObject(urlType), "CFBundleURLTypes");
    info->setObject(stringArray(app.mapClasses), kMapClassesKey);
    info->setObject(stringArray(app.onDemandFrameworks), kOnDemandFrameworksKey);
    return info;
}

// The name comes from the folder and not from the plist, so devicePath() leads back to the folder
// that was read. A folder without a readable Info.plist or a bundle identifier is no app.
std::optional<SimulatedApp> readApp(const std::string& devicePath, const std::string& name) {
    auto info = NSDictionary::dictionaryWithContentsOfFile(devicePath + "/Info.plist");
    if (!info) return std::nullopt;
    SimulatedApp app;
    app.name = name;
    app.bundleId = stringOf(info->objectForKey("CFBundleIdentifier"));
    if (app.bundleId.empty()) return std::nullopt;
    if (auto* types = objc::cast<NSArray>(info->objectForKey("CFBundleURLTypes"))) {
        for (const auto& type : types->objects()) {
            if (auto* entry = objc::cast<NSDictionary>(type.get())) {
                for (auto& scheme : stringsOf(entry->objectForKey("CFBundleURLSchemes"))) {
                    app.urlSchemes.push_back(std::move(scheme));
                }
            }
        }
    }
    app.mapClasses = stringsOf(info->objectForKey(kMapClassesKey));
    app.onDemandFrameworks = stringsOf(info->objectForKey(kOnDemandFrameworksKey));
    return app;
}

}  // namespace

std::string SimulatedApp::devicePath() const {
    return std::string(kApplicationsFolder) + "/" + name + ".app";
}

// Folds catalogue entries with the same bundle identifier into one app, in order of first
// appearance; the first entry supplies the name and URL scheme. The list is built on the first
// call, and the reference stays valid from then on.
const std::vector<SimulatedApp>& builtInApps() {
    static const std::vector<SimulatedApp> apps = [] {
        std::vector<SimulatedApp> all;
        for (const maps::MapClassEntry& entry : maps::mapCatalogue()) {
            auto app = std::find_if(all.begin(), all.end(), [&](const SimulatedApp& a) {
                return a.bundleId == entry.app.bundleId;
            });
            if (app == all.end()) {
                all.push_back({std::string(entry.app.name),
                               std::string(entry.app.bundleId),
                               {std::string(entry.app.urlScheme)},
                               {}});
                // push_back may have moved the elements, so the iterator has to be taken again.
                app = std::prev(all.end());
            }
            // An entry with a framework adds that framework alone, not its map class or
            // companions. For one app, an entry with class A and companion B followed by one with
            // framework F gives mapClasses {A, B} and onDemandFrameworks {F}.
            if (!entry.framework.empty()) {
                app->onDemandFrameworks.emplace_back(entry.framework);
                continue;
            }
            app->mapClasses.emplace_back(entry.mapClass);
            for (const maps::CompanionClass& companion : entry.companions)
                app->mapClasses.emplace_back(companion.name);
        }
        return all;
    }();
    return apps;
}

// Keeps a name to a single path component: '/' is not among the allowed characters, and refusing a
// leading dot rules out "." and "..". The limit of 64 does not count the ".app" added later.
bool isAppName(std::string_view name) {
    if (name.empty() || name.size() > 64 || name.front() == '.' || name.front() == ' ')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return isAsciiLetter(c) || isAsciiDigit(c) || c == ' ' || c == '-' || c == '_' || c == '.';
    });
}

bool isUrlScheme(std::string_view scheme) {
    if (scheme.empty() || !isAsciiLetter(scheme.front())) return false;
    return std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return isAsciiLetter(c) || isAsciiDigit(c) || c == '+' || c == '-' || c == '.';
    });
}

Status installApp(const SimulatedApp& app) {
    if (!isAppName(app.name)) return failure("\"" + app.name + "\" is no app name");
    std::optional<std::filesystem::path> folder = device::hostPath(app.devicePath());
    if (!folder) return failure(app.devicePath() + " has no place in the device root");
    std::error_code ec;
    // An existing folder is no error, so installing an app again rewrites its Info.plist and
    // leaves its other files. This call needs the host path, while writeToFile below is given the
    // device path.
    std::filesystem::create_directories(*folder, ec);
    if (ec) return failure("cannot make " + folder->string() + ": " + ec.message());
    if (!infoPlistOf(app)->writeToFile(app.devicePath() + "/Info.plist", true))
        return failure("cannot write " + (*folder / "Info.plist").string());
    return {};
}

std::vector<SimulatedApp> installedApps() {
    std::vector<SimulatedApp> apps;
    std::optional<std::filesystem::path> folder = device::hostPath(kApplicationsFolder);
    if (!folder) return apps;
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(*folder, ec)) {
        std::string file = entry.path().filename().string();
        // The size test keeps a folder called just ".app" from becoming an app with an empty name;
        // "Maps.app" gives "Maps".
        if (file.size() > 4 && file.ends_with(".app") && entry.is_directory()) {
            names.push_back(file.substr(0, file.size() - 4));
        }
    }
    // Directory iteration has no specified order, so sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string devicePath = std::string(kApplicationsFolder) + "/" + name + ".app";
        if (auto app = readApp(devicePath, name)) apps.push_back(std::move(*app));
    }
    return apps;
}

// When two apps share an identifier, the first by name is returned. The loop keeps the temporary
// list alive, so the match can be moved out of it.
std::optional<SimulatedApp> findInstalledApp(std::string_view bundleId) {
    for (SimulatedApp& app : installedApps()) {
        if (app.bundleId == bundleId) return std::move(app);
    }
    return std::nullopt;
}

// Removes every app with the identifier, not just the first, and returns their descriptions as
// read before deletion. A failure ends the loop at once, and folders already removed stay removed.
Result<std::vector<SimulatedApp>> removeInstalledApp(std::string_view bundleId) {
    std::vector<SimulatedApp> removed;
    for (SimulatedApp& app : installedApps()) {
        if (app.bundleId != bundleId) continue;
        std::optional<std::filesystem::path> folder = device::hostPath(app.devicePath());
        std::error_code ec;
        if (!folder ||
            std::filesystem::remove_all(*folder, ec) == static_cast<std::uintmax_t>(-1) || ec)
            return failure("cannot remove " + app.devicePath() + (ec ? ": " + ec.message() : ""));
        removed.push_back(std::move(app));
    }
    if (removed.empty())
        return failure("no installed app has bundle identifier " + std::string(bundleId));
    return removed;
}

}  // namespace sim
