/*
 * Exercises NSBundle against a temporary device root. The fixture writes bundle folders through
 * host paths, while NSBundle is handed device paths, so lookups also cover the mapping between the
 * two. Loading the probe library changes the state of the whole test process, whereas the main
 * bundle cases fork, because that choice is made once per process.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNumber.h"
#include "tests/fixtures/temp_device_root.h"

namespace {

namespace fs = std::filesystem;
constexpr const char* kFramework = "/System/Library/PrivateFrameworks/Probe.framework";

class BundleTest : public testing::Test {
  protected:
    // GoogleTest builds a new fixture object for each test, so bundles made by one test are not
    // set up for the next.
    testing_support::TempDeviceRoot root{testing_support::kPreferencesFolder};

    // A bundle folder with an Info.plist of these entries.
    void makeBundle(const std::string& devicePath,
                    const std::vector<std::pair<std::string, std::string>>& info) {
        // create_directories works on the host path and accepts a folder that already exists, as
        // "/" does. The folder has to be there before the plist is written into it.
        fs::create_directories(root.host(devicePath));
        auto dict = NSMutableDictionary::dictionary();
        for (const auto& [key, value] : info) dict->setObject(NSString::string(value), key);
        // writeToFile takes the device path, not the host one. A failed ASSERT returns from this
        // helper alone, so the calling test still runs on to its own checks.
        ASSERT_TRUE(dict->writeToFile(devicePath + "/Info.plist", true));
    }
};

TEST_F(BundleTest, ReadsItsInfoDictionaryAndIdentifier) {
    makeBundle("/Applications/Maps.app",
               {{"CFBundleIdentifier", "com.apple.Maps"}, {"CFBundleName", "Maps"}});
    // The trailing slash is deliberate: bundlePath() is expected to give the path without it.
    auto bundle = NSBundle::bundleWithPath("/Applications/Maps.app/");
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->bundlePath(), "/Applications/Maps.app");
    ASSERT_TRUE(bundle->bundleIdentifier());
    EXPECT_EQ(bundle->bundleIdentifier()->utf8(), "com.apple.Maps");
    EXPECT_EQ(bundle->infoDictionary()->count(), 2u);
}

// A folder that exists is a bundle even with no Info.plist, and its dictionary is then empty
// rather than null. A folder that does not exist, or a path that climbs out of the root, gives no
// bundle at all.
TEST_F(BundleTest, AFolderWithoutIdentifierOrInfoHasNone) {
    fs::create_directories(root.host("/Library/Empty.bundle"));
    auto bundle = NSBundle::bundleWithPath("/Library/Empty.bundle");
    ASSERT_TRUE(bundle);
    EXPECT_FALSE(bundle->bundleIdentifier());
    ASSERT_TRUE(bundle->infoDictionary());
    EXPECT_EQ(bundle->infoDictionary()->count(), 0u);
    EXPECT_FALSE(bundle->load()) << "nothing to load";
    EXPECT_FALSE(bundle->isLoaded());
    EXPECT_FALSE(NSBundle::bundleWithPath("/Library/Missing.bundle"));
    EXPECT_FALSE(NSBundle::bundleWithPath("/../outside"));
}

// Only a device path names a bundle, even where the text with "/Info.plist" after it would
// name a file of the device (the root's own Info.plist, a bundle's beside a relative path).
TEST_F(BundleTest, WhatIsNoDevicePathIsNoBundle) {
    makeBundle("/", {{"CFBundleIdentifier", "com.example.root"}});
    makeBundle("/Applications/Maps.app", {{"CFBundleIdentifier", "com.apple.Maps"}});
    ASSERT_TRUE(NSBundle::bundleWithPath("/")) << "the root is a device path";
    // The last path is absolute and would resolve to the bundle made above, yet its ".." component
    // is enough to have it refused.
    for (const char* path : {"", "Applications/Maps.app", "./Applications/Maps.app",
                             "/Applications/../Applications/Maps.app"}) {
        EXPECT_FALSE(NSBundle::bundleWithPath(path)) << "'" << path << "'";
    }
}

TEST_F(BundleTest, FindsItsResources) {
    makeBundle("/Library/PreferenceBundles/x.bundle", {});
    std::ofstream(root.host("/Library/PreferenceBundles/x.bundle/Root.plist")) << "<plist/>";
    auto bundle = NSBundle::bundleWithPath("/Library/PreferenceBundles/x.bundle");
    EXPECT_EQ(bundle->pathForResource("Root", "plist"),
              "/Library/PreferenceBundles/x.bundle/Root.plist");
    EXPECT_EQ(bundle->pathForResource("Missing", "plist"), "");
    // The bundle lies three folders deep, so four steps up would pass the root. The answer is the
    // same empty string as for a missing resource.
    EXPECT_EQ(bundle->pathForResource("../../../../etc/passwd", ""), "");
}

TEST_F(BundleTest, LoadsItsExecutableOnceAndTwiceIsHarmless) {
    makeBundle(kFramework, {{"CFBundleExecutable", "Probe"}});
    // The copy must carry the name given as CFBundleExecutable, since that entry is what ties the
    // folder to its library.
    fs::copy_file(BUNDLE_PROBE, root.host(std::string(kFramework) + "/Probe"));
    auto bundle = NSBundle::bundleWithPath(kFramework);
    ASSERT_TRUE(bundle);
    // This has to be checked before any load(): the loaded state belongs to the folder's
    // executable in this process, not to one NSBundle object, as the second bundle object below
    // shows.
    EXPECT_FALSE(bundle->isLoaded());
    EXPECT_TRUE(bundle->load());
    EXPECT_TRUE(bundle->isLoaded());
    EXPECT_TRUE(bundle->load());
    EXPECT_TRUE(NSBundle::bundleWithPath(kFramework)->isLoaded())
        << "another bundle object of the same folder";
    // RTLD_DEFAULT finds a symbol of a library opened at run time only if it was opened with
    // global visibility, so a non-null result proves that too.
    auto* loads = static_cast<int*>(::dlsym(RTLD_DEFAULT, "duskveilBundleProbeLoads"));
    ASSERT_TRUE(loads) << "loaded with its symbols visible to the process";
    // Two successful load() calls leave the counter at 1, so the second did not run the library's
    // start-up code again.
    EXPECT_EQ(*loads, 1);
}

TEST_F(BundleTest, AnExecutableThatCannotLoadFailsSilently) {
    makeBundle("/Library/Broken.framework", {{"CFBundleExecutable", "Broken"}});
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before load() reads it.
    std::ofstream(root.host("/Library/Broken.framework/Broken")) << "not an ELF file";
    makeBundle("/Library/Absent.framework", {{"CFBundleExecutable", "Absent"}});
    for (const char* path : {"/Library/Broken.framework", "/Library/Absent.framework"}) {
        auto bundle = NSBundle::bundleWithPath(path);
        ASSERT_TRUE(bundle);
        EXPECT_FALSE(bundle->load()) << path;
        EXPECT_FALSE(bundle->isLoaded()) << path;
        // dlerror() returns the last pending message and clears it. Null here means load()
        // consumed its own failure, so later callers of dlerror() do not see it.
        EXPECT_EQ(::dlerror(), nullptr) << "no error is left behind";
    }
}

// The main bundle is fixed at first use, so each case runs in a child process of its own.
int mainBundleInChild(const char* mainBundle) {
    pid_t child = ::fork();
    if (child == 0) {
        // The variable must be set or cleared before the first mainBundle() call, and in the
        // child, so that the parent's environment stays as it was.
        if (mainBundle)
            ::setenv(foundation::kMainBundleVariable, mainBundle, 1);
        else
            ::unsetenv(foundation::kMainBundleVariable);
        NSBundle* bundle = NSBundle::mainBundle();
        // The outcome travels back as an exit code: 10 for no bundle, 11 for no identifier, 12 for
        // the expected one, 13 for another. _exit skips the exit handlers and buffered output
        // copied from the parent.
        NSString* identifier = bundle ? bundle->bundleIdentifier() : nullptr;
        ::_exit(!bundle                                   ? 10
                : !identifier                             ? 11
                : identifier->utf8() == "com.example.app" ? 12
                                                          : 13);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal gives -1, which matches none of the codes the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(BundleTest, TheMainBundleIsTheAppTheDeviceStarted) {
    makeBundle("/Applications/Example.app", {{"CFBundleIdentifier", "com.example.app"}});
    fs::create_directories(root.host("/usr/bin"));
    EXPECT_EQ(mainBundleInChild("/Applications/Example.app"), 12);
    EXPECT_EQ(mainBundleInChild("/usr/bin"), 11) << "a bundle without an identifier";
    EXPECT_EQ(mainBundleInChild(nullptr), 10) << "a process without a bundle";
}

}  // namespace
