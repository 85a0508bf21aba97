/*
 * Decides which injected libraries belong in this process and loads them. currentProcess gathers
 * the identity to match against; loadMatchingLibraries then walks the plists of the device's
 * library folder in sorted order and asks filterMatches about each one. Class entries are looked
 * up at match time, so classes that an earlier library registered while loading count for later
 * filters.
 */
#include "platform/substrate/loader.h"

#include <dlfcn.h>
#include <errno.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/device/device_root.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"

namespace substrate {

namespace {

// The strings of a filter key's list; anything else in it is no entry.
std::vector<std::string> entriesOf(const foundation::NSDictionary* filter, std::string_view key) {
    std::vector<std::string> entries;
    // A value that is not an array gives an empty list, so the caller's loop has nothing to match.
    if (auto* list = objc::cast<foundation::NSArray>(filter->objectForKey(key))) {
        for (const auto& item : list->objects()) {
            if (auto* text = objc::cast<NSString>(item.get())) entries.push_back(text->utf8());
        }
    }
    return entries;
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

HostProcess currentProcess(std::vector<std::string> frameworkIdentifiers) {
    HostProcess process;
    process.executableName = program_invocation_short_name;
    if (NSBundle* app = NSBundle::mainBundle()) {
        if (NSString* identifier = app->bundleIdentifier())
            process.bundleIdentifier = identifier->utf8();
        auto* executable =
            objc::cast<NSString>(app->infoDictionary()->objectForKey("CFBundleExecutable"));
        if (executable && !executable->utf8().empty()) process.executableName = executable->utf8();
    }
    process.frameworkIdentifiers = std::move(frameworkIdentifiers);
    return process;
}

bool filterMatches(const foundation::NSDictionary* filter, const HostProcess& process) {
    if (!filter) return false;
    for (const auto& bundle : entriesOf(filter, "Bundles")) {
        // Without the emptiness test, a process with no identifier would match a filter that lists
        // an empty string.
        if (!process.bundleIdentifier.empty() && bundle == process.bundleIdentifier) return true;
        if (contains(process.frameworkIdentifiers, bundle)) return true;
    }
    for (const auto& name : entriesOf(filter, "Classes")) {
        if (objc_getClass(name)) return true;
    }
    for (const auto& name : entriesOf(filter, "Executables")) {
        if (name == process.executableName) return true;
    }
    return false;
}

std::vector<std::string> loadMatchingLibraries(const HostProcess& process) {
    std::vector<std::string> loaded;
    auto folder = device::hostPath(kDynamicLibrariesPath);
    std::error_code error;
    // With the error_code overload, a missing folder gives an empty result instead of an
    // exception.
    if (!folder || !std::filesystem::is_directory(*folder, error)) return loaded;

    // Directory iteration has no defined order, so the names are gathered and sorted before
    // anything is loaded.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(*folder, error)) {
        if (entry.path().extension() == ".plist") names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());

    for (const auto& name : names) {
        // This stays a device path: the plist reader and the returned list use it as it is, while
        // the library goes through hostPath because dlopen needs the real file.
        const std::string base = std::string(kDynamicLibrariesPath) + "/" + name;
        auto plist = NSDictionary::dictionaryWithContentsOfFile(base + ".plist");
        auto* filter = plist ? objc::cast<NSDictionary>(plist->objectForKey("Filter")) : nullptr;
        if (!filterMatches(filter, process)) continue;
        auto library = device::hostPath(base + ".dylib");
        // A matching plist without a library beside it is passed over silently, unlike a load that
        // fails.
        if (!library || !std::filesystem::exists(*library, error)) continue;
        // Never closed: an injected library stays for the life of the process.
        if (!::dlopen(library->c_str(), RTLD_NOW | RTLD_LOCAL)) {
            std::fprintf(stderr, "substrate: cannot load %s.dylib: %s\n", base.c_str(),
                         ::dlerror());
            continue;
        }
        loaded.push_back(base + ".dylib");
    }
    return loaded;
}

}  // namespace substrate
