/*
 * Tests the choice of libraries first with filters held in memory, then with real files in a
 * device folder. In the second part a probe library is copied under several names, each with a
 * property list beside it; every copy that gets loaded registers a class named after its file, so
 * both the returned paths and the class registry show what happened. Classes stay registered after
 * a test, which is why the probe names are not reused.
 */
#include "platform/substrate/loader.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/device/device_root.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSString.h"
#include "tests/fixtures/temp_device_root.h"

namespace {

namespace fs = std::filesystem;
using objc::Ref;

Ref<NSArray> strings(std::initializer_list<const char*> items) {
    auto list = NSArray::array();
    for (const char* item : items) list->addObject(NSString::string(item));
    return list;
}

// Makes only the inner filter dictionary; in a file on disk it sits under the "Filter" key, which
// filterPlist adds.
Ref<NSDictionary> filterOf(std::initializer_list<std::pair<const char*, Ref<NSArray>>> keys) {
    auto filter = NSMutableDictionary::dictionary();
    for (const auto& [key, list] : keys) filter->setObject(list, key);
    return filter;
}

// The process that the filters are matched against: its own bundle, its executable name, and the
// bundles loaded into it.
const substrate::HostProcess kMaps{"com.example.maps", "Maps", {"com.apple.UIKit"}};

struct FilterCase {
    const char* what;
    Ref<NSDictionary> filter;
    bool matches;
};

TEST(LoaderFilter, AnyEntryOfAnySupportedKeyMatches) {
    // Needed before the table is evaluated, since a "Classes" entry matches only if a class of
    // that name is registered.
    objc::registerClass("LoaderFilterPresentClass", NSObject::staticClass());
    const FilterCase cases[] = {
        {"the main bundle", filterOf({{"Bundles", strings({"com.example.maps"})}}), true},
        {"a loaded framework", filterOf({{"Bundles", strings({"x", "com.apple.UIKit"})}}), true},
        {"another bundle", filterOf({{"Bundles", strings({"com.example.other"})}}), false},
        {"bundles differing in case", filterOf({{"Bundles", strings({"com.example.Maps"})}}),
         false},
        {"a class that exists", filterOf({{"Classes", strings({"LoaderFilterPresentClass"})}}),
         true},
        {"a class that does not", filterOf({{"Classes", strings({"LoaderFilterNoClass"})}}), false},
        {"the executable", filterOf({{"Executables", strings({"Maps"})}}), true},
        {"another executable", filterOf({{"Executables", strings({"Photos"})}}), false},
        {"one key of several",
         filterOf({{"Bundles", strings({"none"})}, {"Executables", strings({"Maps"})}}), true},
        {"only an unsupported key", filterOf({{"CoreFoundationVersion", strings({"1000"})}}),
         false},
        {"an empty filter", filterOf({}), false},
        {"no filter", nullptr, false},
    };
    // One matching entry under any supported key is enough: the case with Bundles "none" and
    // Executables "Maps" matches through the second key alone. A filter that offers nothing to
    // match, or none at all, selects no process.
    for (const FilterCase& c : cases) {
        EXPECT_EQ(substrate::filterMatches(c.filter, kMaps), c.matches) << c.what;
    }
    EXPECT_FALSE(substrate::filterMatches(filterOf({{"Bundles", strings({""})}}), {"", "tool", {}}))
        << "a process without a bundle identifier matches no bundle";
}

// A device root whose DynamicLibraries folder the test fills with copies of the probe.
class LoaderOnADevice : public ::testing::Test {
  protected:
    // Puts a pair of files in the folder, either of which can be left out: an empty plist text
    // writes no property list, and withLibrary set to false copies no library. Real copies are
    // needed because the dynamic loader recognises a file it has already loaded and would not run
    // its initialiser again.
    void install(const std::string& name, const std::string& plist, bool withLibrary = true) {
        if (withLibrary) fs::copy_file(LOADER_PROBE, folder_ / (name + ".dylib"));
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the loader looks for it.
        if (!plist.empty()) std::ofstream(folder_ / (name + ".plist")) << plist;
    }
    // Key and value go into the XML as they are, so they must not contain characters such as & or
    // <.
    static std::string filterPlist(const std::string& key, const std::string& value) {
        return R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>Filter</key><dict><key>)" +
               key + "</key><array><string>" + value + "</string></array></dict></dict></plist>";
    }

    testing_support::TempDeviceRoot root_{substrate::kDynamicLibrariesPath};
    // Has to be declared after root_, because members are initialised in the order of their
    // declaration and this one uses it.
    fs::path folder_ = root_.host(substrate::kDynamicLibrariesPath);
};

TEST_F(LoaderOnADevice, LoadsExactlyTheLibrariesWhoseFilterMatches) {
    install("ProbeByBundle", filterPlist("Bundles", "com.example.maps"));
    install("ProbeByFramework", filterPlist("Bundles", "com.apple.UIKit"));
    install("ProbeByExecutable", filterPlist("Executables", "Maps"));
    install("ProbeOtherBundle", filterPlist("Bundles", "com.example.photos"));
    install("ProbeWithoutPlist", "");
    // This and the other unusable entries sit among good ones, so the test also shows that they
    // are passed over without ending the scan.
    install("ProbeUnreadablePlist", "not a plist");
    install(
        "ProbeWithoutFilter",
        R"(<?xml version="1.0"?><plist version="1.0"><dict><key>x</key><true/></dict></plist>)");
    // The filter matches, but there is no library to load, so the name must not appear in the
    // result.
    install("ProbeWithoutLibrary", filterPlist("Bundles", "com.example.maps"), false);

    auto loaded = substrate::loadMatchingLibraries(kMaps);

    const std::string base = std::string(substrate::kDynamicLibrariesPath) + "/";
    // The expected order is by name, not by installation: ByExecutable comes before ByFramework
    // although it was installed after it. The paths are those of the device, without the temporary
    // folder in front.
    EXPECT_EQ(loaded, (std::vector<std::string>{base + "ProbeByBundle.dylib",
                                                base + "ProbeByExecutable.dylib",
                                                base + "ProbeByFramework.dylib"}));
    // A path in the result could be listed without being loaded; the registered class proves that
    // the library's code ran.
    for (const char* name : {"ProbeByBundle", "ProbeByFramework", "ProbeByExecutable"}) {
        EXPECT_NE(objc_getClass(name), nullptr) << name << " ran its initialiser";
    }
    for (const char* name :
         {"ProbeOtherBundle", "ProbeWithoutPlist", "ProbeUnreadablePlist", "ProbeWithoutFilter"}) {
        EXPECT_EQ(objc_getClass(name), nullptr) << name;
    }
}

TEST_F(LoaderOnADevice, AClassFilterSeesTheClassesLoadedByEarlierLibraries) {
    // ProbeA registers class "ProbeA"; ProbeB, later in name order, asks for it.
    install("ProbeA", filterPlist("Executables", "Maps"));
    // Each filter must be judged only when its turn comes. If all were evaluated up front,
    // ProbeA's class would not exist yet and only one library would load instead of two.
    install("ProbeB", filterPlist("Classes", "ProbeA"));
    EXPECT_EQ(substrate::loadMatchingLibraries(kMaps).size(), 2u);
    EXPECT_NE(objc_getClass("ProbeB"), nullptr);
}

// A missing folder counts as an empty one: the result is an empty list, not an exception.
TEST(Loader, ADeviceWithoutTheFolderLoadsNothing) {
    device::setRoot(fs::temp_directory_path() / "duskveil-loader-no-such-root");
    EXPECT_TRUE(substrate::loadMatchingLibraries(kMaps).empty());
}

}  // namespace
