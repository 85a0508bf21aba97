// `duskveil device install-app` and `duskveil device noctis` as a user runs them, and what the
// rest of the device makes of their results.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "sim/device/noctis_preferences.h"
#include "tests/fixtures/temp_folder.h"
#include "tests/sim/packages/test_deb.h"
#include "tests/sim/temp_root.h"
#include "tests/tools/tool_process.h"

namespace {

using namespace std::chrono_literals;

struct CommandRun {
    int status;
    std::string output;
};

// Keeps the exit status and standard output only; a test that needs the error text calls runTool
// itself. Without --root the command works on the device of the test's TempRoot, so one must be
// alive during the call.
CommandRun duskveil(const std::vector<std::string>& arguments) {
    tools::testing::ToolResult result = tools::testing::runTool(arguments);
    return {result.status, result.out};
}

// The same tap runs before and after the install, with nothing else changed between them, so the
// switch from the web address to the tweetbot link must come from the newly installed scheme.
TEST(DeviceCommand, AnInstalledClientAppTakesTheProfileLink) {
    sim::testing::TempRoot root;
    CommandRun web = duskveil({"settings", "tap", "Follow on Twitter"});
    EXPECT_EQ(web.status, 0);
    EXPECT_NE(web.output.find("opened https://"), std::string::npos) << web.output;

    CommandRun install = duskveil({"device", "install-app", "Tweetbot", "--scheme", "tweetbot"});
    EXPECT_EQ(install.status, 0) << install.output;
    CommandRun client = duskveil({"settings", "tap", "Follow on Twitter"});
    EXPECT_EQ(client.status, 0);
    EXPECT_NE(client.output.find("opened tweetbot:///user_profile/"), std::string::npos)
        << client.output;

    // A malformed name or scheme is a usage error.
    EXPECT_EQ(duskveil({"device", "install-app", "Bad/Name", "--scheme", "bad"}).status, 2);
    // The name is a good one here, so only the scheme, which starts with a digit, can cause the
    // refusal. Status 2 sets a usage error apart from the status 1 of a command that was
    // understood but failed.
    EXPECT_EQ(duskveil({"device", "install-app", "Tweetings", "--scheme", "2tweet"}).status, 2);
}

TEST(DeviceCommand, NoctisWritesAndRemovesTheOutsideTweaksFile) {
    sim::testing::TempRoot root;
    auto darkMode = [] {
        auto file = NSDictionary::dictionaryWithContentsOfFile(duskveil::kNoctisSettingsPath);
        auto* value =
            file ? objc::cast<NSNumber>(file->objectForKey(duskveil::kNoctisDarkModeKey)) : nullptr;
        // The file is tested before the value, because value is null both when the file is missing
        // and when only the key is.
        return !file                ? std::string("absent")
               : !value             ? std::string("no key")
               : value->boolValue() ? "on"
                                    : "off";
    };
    EXPECT_EQ(duskveil({"device", "noctis", "on"}).status, 0);
    EXPECT_EQ(darkMode(), "on");
    EXPECT_EQ(duskveil({"device", "noctis", "off"}).status, 0);
    EXPECT_EQ(darkMode(), "off");
    EXPECT_EQ(duskveil({"device", "noctis", "absent"}).status, 0);
    EXPECT_EQ(darkMode(), "absent");
    // Run while the file is absent, so a refused word that still wrote something would show in the
    // next check.
    EXPECT_NE(duskveil({"device", "noctis", "maybe"}).status, 0);
    EXPECT_EQ(darkMode(), "absent");
}

TEST(DeviceCommand, InstallPackageAndRemovePackageAsAUserRunsThem) {
    sim::testing::TempRoot root;
    // One file is put in the package, yet the install reports 3 paths, which fits the file plus
    // the folders /Library and /Library/Tool above it.
    sim::testing::TestPackage package;
    package.data = {sim::testing::file("./Library/Tool/tool.plist", "<plist/>")};
    std::filesystem::path deb = package.write(root.path() / "tool.deb");

    CommandRun first = duskveil({"device", "install-package", deb.string()});
    EXPECT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("installed com.example.tool 1.0 (3 paths)"), std::string::npos)
        << first.output;
    EXPECT_TRUE(std::filesystem::exists(root.host("/Library/Tool/tool.plist")));
    // Names the same root explicitly, and the install done without --root must be found there. The
    // check looks for "reinstalled", since the shorter "installed com.example.tool 1.0" is
    // contained in both messages and could not tell them apart.
    CommandRun again = duskveil({"device", "install-package", deb.string(), "--root", root.path()});
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_NE(again.output.find("reinstalled com.example.tool 1.0"), std::string::npos)
        << again.output;

    CommandRun removed = duskveil({"device", "remove-package", "com.example.tool"});
    EXPECT_EQ(removed.status, 0) << removed.output;
    EXPECT_NE(removed.output.find("removed com.example.tool 1.0"), std::string::npos);
    // The package's folder must go along with its file, not stay behind empty.
    EXPECT_FALSE(std::filesystem::exists(root.host("/Library/Tool")));

    // Failures: a clear line on stderr (not captured here), status 1, nothing printed.
    for (const std::vector<std::string>& failing :
         {std::vector<std::string>{"device", "remove-package", "com.example.tool"},
          {"device", "install-package", (root.path() / "absent.deb").string()},
          {"device", "install-package", root.host("/Applications/Maps.app/Info.plist").string()},
          {"device", "install-package", deb.string(), "--root", (root.path() / "var").string()}}) {
        // The cases fail for different reasons: a package already removed above, a file that does
        // not exist, a file that is no package, and a root that holds no device. The first depends
        // on the removal having run.
        CommandRun run = duskveil(failing);
        EXPECT_EQ(run.status, 1) << failing.back();
        EXPECT_EQ(run.output, "") << failing.back();
    }
    // The last case passed the device's own var folder as the root, so a device laid out there by
    // mistake would show up as /var/var.
    EXPECT_FALSE(std::filesystem::exists(root.host("/var/var")))
        << "a root without a device got a folder";
}

// What a user changed or added is gone after an erase, the product is back and the root works
// as a new one; nothing outside the root is touched, even through a link inside it.
TEST(DeviceCommand, EraseLeavesAFreshDeviceAndNothingOutsideTheRoot) {
    namespace fs = std::filesystem;
    sim::testing::TempRoot root;
    testing_support::TempFolder neighbour("erase-neighbour");  // the user's files beside it
    const fs::path outside = neighbour.path() / "keep.txt";
    std::ofstream(outside) << "mine";

    // The setting is changed and read back first, so the "off" expected after the erase proves a
    // reset and not a change that never took hold.
    ASSERT_EQ(duskveil({"settings", "set", "enabled", "on"}).status, 0);
    ASSERT_EQ(duskveil({"settings", "get", "enabled"}).output, "on\n");
    ASSERT_EQ(duskveil({"device", "install-app", "Tweetbot", "--scheme", "tweetbot"}).status, 0);
    sim::testing::TestPackage package;
    package.data = {sim::testing::file("./Library/Tool/tool.plist", "<plist/>")};
    ASSERT_EQ(
        duskveil({"device", "install-package", package.write(root.path() / "tool.deb").string()})
            .status,
        0);
    fs::create_directories(root.host("/var/mobile/Library/Logs/Duskveil"));
    std::ofstream(root.host("/var/mobile/Library/Logs/Duskveil/events.log")) << "{}\n";
    std::ofstream(root.host("/var/run/duskveil/stale.pid")) << "1\n";
    // A link from inside the root to the neighbouring folder: an erase that followed it while
    // deleting would take keep.txt along.
    fs::create_directory_symlink(neighbour.path(), root.host("/var/mobile/elsewhere"));
    // One of the product's own files is removed, so the erase has to put things back and not
    // merely delete what was added.
    fs::remove(root.host("/Library/MobileSubstrate/DynamicLibraries/Duskveil.plist"));

    CommandRun erase = duskveil({"device", "erase", "--root", root.path()});
    EXPECT_EQ(erase.status, 0);
    EXPECT_EQ(erase.output, "erased " + root.path().string() + ": a fresh device\n");

    for (const char* gone : {"/Applications/Tweetbot.app", "/Library/Tool/tool.plist", "/tool.deb",
                             "/var/mobile/Library/Logs/Duskveil/events.log",
                             "/var/run/duskveil/stale.pid", "/var/mobile/elsewhere"}) {
        // symlink_status looks at the link itself. A plain exists follows it, and would report a
        // leftover link as gone if its target had been deleted.
        EXPECT_FALSE(fs::exists(fs::symlink_status(root.host(gone)))) << gone;
    }
    EXPECT_TRUE(fs::exists(root.host("/Applications/Maps.app")));
    EXPECT_TRUE(fs::exists(root.host("/Library/MobileSubstrate/DynamicLibraries/Duskveil.plist")));
    EXPECT_TRUE(fs::is_symlink(root.host("/User")));
    EXPECT_EQ(duskveil({"settings", "get", "enabled"}).output, "off\n");
    // The record of installed packages has to be reset with the files: the added package is
    // unknown again, while the product's own can be removed. That removal comes last because it
    // takes away what the checks above look for.
    EXPECT_EQ(duskveil({"device", "remove-package", "com.example.tool"}).status, 1);
    EXPECT_EQ(duskveil({"device", "remove-package", "com.kestrane.duskveil"}).status, 0);
    std::ifstream kept(outside);
    // The content is compared, since a file emptied or rewritten through the link would still
    // exist.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "mine");
}

// A folder that holds no device is refused and left as it was, whatever it holds.
TEST(DeviceCommand, EraseRefusesAFolderThatIsNotADevice) {
    namespace fs = std::filesystem;
    testing_support::TempDeviceRoot folder;  // a temporary folder with no device laid out
    struct Case {
        const char* name;
        std::vector<std::string> devicePaths;  // files made in the folder
    };
    for (const Case& kase : std::vector<Case>{
             {"empty", {}},
             {"a user's files", {"/notes.txt"}},
             {"part of a device", {"/Applications/x", "/var/mobile/Library/Preferences/p"}},
         }) {
        // Emptied and made again for each case, so files of the case before cannot affect the
        // refusal or the count below.
        fs::remove_all(folder.path());
        fs::create_directories(folder.path());
        for (const std::string& file : kase.devicePaths) {
            fs::create_directories(folder.host(file).parent_path());
            std::ofstream(folder.host(file)) << "x";
        }
        // Calls runTool directly because the message checked below is on standard error, which the
        // duskveil helper drops.
        tools::testing::ToolResult run =
            tools::testing::runTool({"device", "erase", "--root", folder.path().string()});
        EXPECT_EQ(run.status, 1) << kase.name;
        EXPECT_NE(run.err.find("no device at"), std::string::npos) << kase.name << run.err;
        for (const std::string& file : kase.devicePaths)
            EXPECT_TRUE(fs::exists(folder.host(file))) << kase.name << " " << file;
        std::size_t entries = 0;
        // Counts regular files only, leaving out the parent folders made during setup: the third
        // case must give 2. With each planted file already found above, an equal count means no
        // other file was added.
        for (auto it = fs::recursive_directory_iterator(folder.path());
             it != fs::recursive_directory_iterator(); ++it)
            entries += it->is_regular_file() ? 1 : 0;
        EXPECT_EQ(entries, kase.devicePaths.size()) << kase.name << ": nothing written";
    }
}

}  // namespace
