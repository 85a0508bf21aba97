#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/device/device_root.h"
#include "sim/device/device_layout.h"
#include "tests/fixtures/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(DeviceRoot, PathsLandUnderTheRoot) {
    device::setRoot("/tmp/duskveil-root-test");
    EXPECT_EQ(device::hostPath("/var/mobile/Library/Preferences/a.plist"),
              fs::path("/tmp/duskveil-root-test/var/mobile/Library/Preferences/a.plist"));
    EXPECT_EQ(device::hostPath("//usr/./bin//killall"),
              fs::path("/tmp/duskveil-root-test/usr/bin/killall"));
    EXPECT_EQ(device::hostPath("/var/mobile/"), fs::path("/tmp/duskveil-root-test/var/mobile"));
    EXPECT_EQ(device::hostPath("/"), fs::path("/tmp/duskveil-root-test/"));
    EXPECT_EQ(device::hostPath("/./"), fs::path("/tmp/duskveil-root-test/"));
    EXPECT_STREQ(std::getenv("DUSKVEIL_ROOT"), "/tmp/duskveil-root-test")
        << "started processes share the root";
}

TEST(DeviceRoot, PathsThatWouldLeaveTheRootAreRefused) {
    device::setRoot("/tmp/duskveil-root-test");
    for (const char* path :
         {"/../etc/passwd", "/var/../../x", "/var/mobile/..", "relative/path", ""}) {
        EXPECT_EQ(device::hostPath(path), std::nullopt) << path;
    }
    EXPECT_TRUE(device::hostPath("/var/..mobile").has_value())
        << "only a whole '..' component leaves";
}

// The text form is the same path, also for a root set again later and for refused paths.
TEST(DeviceRoot, HostPathTextIsTheHostPathsText) {
    for (const char* root : {"/tmp/duskveil-root-test", "/tmp/duskveil-root-other/"}) {
        device::setRoot(root);
        for (const char* path : {"/var/mobile/Library/Preferences/a.plist", "//usr/./bin//killall",
                                 "/var/mobile/", "/", "/var/../x", "relative"}) {
            const auto asPath = device::hostPath(path);
            const auto asText = device::hostPathText(path);
            ASSERT_EQ(asText.has_value(), asPath.has_value()) << root << " " << path;
            if (asText) {
                EXPECT_EQ(*asText, asPath->native()) << root << " " << path;
            }
        }
        EXPECT_EQ(device::hostPathText("/a").value(),
                  (fs::path(root).lexically_normal() / "a").native())
            << "the root set last";
    }
}

// Only checks: setRoot refuses before anything is formed under the root, so nothing is written.
TEST(DeviceRoot, RootsThatAreTheMachinesOwnAreRefused) {
    const testing_support::TempFolder temporary("duskveil-refuse");
    const fs::path& folder = temporary.path();
    fs::create_directory_symlink("/", folder / "host");
    fs::path upToHostRoot = folder;
    for (const auto& part : folder) {
        if (part != "/") upToHostRoot /= "..";
    }
    const fs::path cwd = fs::current_path();
    fs::current_path("/");
    for (const fs::path& refused :
         {fs::path(""), fs::path("/"), fs::path("//"), fs::path("/./"), fs::path("/tmp/.."),
          upToHostRoot, folder / "host", folder / "host" / ".", fs::path("."), fs::path("..")}) {
        device::setRoot("/tmp/duskveil-root-test");
        EXPECT_THROW(device::setRoot(refused), device::RootRefused) << refused;
        EXPECT_EQ(device::root(), fs::path("/tmp/duskveil-root-test"))
            << "a refused root leaves the earlier one: " << refused;
        EXPECT_TRUE(device::rootRefusal(refused).has_value()) << refused;
    }
    fs::current_path(cwd);
    for (const fs::path& accepted : {folder, folder / "host" / "tmp", folder / "new" / "device"}) {
        EXPECT_EQ(device::rootRefusal(accepted), std::nullopt) << accepted;
    }
}

TEST(DeviceRoot, DefaultFollowsXdgDataHome) {
    ::setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
    EXPECT_EQ(device::defaultRoot(), fs::path("/tmp/xdg-test/duskveil/device"));
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(device::defaultRoot(), fs::path("/home/someone/.local/share/duskveil/device"));
}

TEST(DeviceLayout, InitCreatesTheFoldersAndTheUserLink) {
    const testing_support::TempFolder temporary("duskveil-layout");
    const fs::path root = temporary / "device";  // initDevice makes it
    for (int time = 0; time < 2; ++time) {       // laying out twice is harmless
        sim::Status laid = sim::initDevice(root);
        ASSERT_TRUE(laid) << laid.error().message;
    }
    for (const auto& folder : sim::deviceFolders()) {
        EXPECT_TRUE(fs::is_directory(root / folder.substr(1))) << folder;
    }
    EXPECT_TRUE(fs::is_symlink(root / "User"));
    EXPECT_TRUE(
        fs::equivalent(root / "User/Library/Preferences", root / "var/mobile/Library/Preferences"));
    fs::remove_all(root);
}

}  // namespace

// A layout that cannot be made answers an Error that names the root and the path at fault,
// and says what to do where the user can mend it.
TEST(DeviceLayout, InitSaysWhyARootCannotBeLaidOut) {
    struct Case {
        const char* name;
        const char* inTheWay;  // a plain file put at this path of the root first, if any
        bool userFolder;       // a folder where "/User" should be a link
        std::vector<std::string> said;
    };
    const std::vector<Case> cases = {
        {"a file where a device folder goes",
         "usr",
         false,
         {"cannot lay out the device at ", "usr"}},
        {"a file where a device file's folder goes", "var", false, {"var"}},
        {"a folder where the user link goes",
         nullptr,
         true,
         {"User exists and is not a link", "move it away and run init again"}},
    };
    for (const Case& c : cases) {
        const testing_support::TempFolder temporary("duskveil-layout");
        const fs::path root = temporary / "device";
        fs::create_directories(root);
        if (c.inTheWay) std::ofstream(root / c.inTheWay) << "not a folder";
        if (c.userFolder) fs::create_directories(root / "User/Documents");
        sim::Status laid = sim::initDevice(root);
        ASSERT_FALSE(laid) << c.name;
        EXPECT_EQ(laid.error().kind, sim::Error::Kind::Failure) << c.name;
        const std::string& message = laid.error().message;
        EXPECT_NE(message.find(root.string()), std::string::npos) << c.name << ": " << message;
        for (const std::string& part : c.said)
            EXPECT_NE(message.find(part), std::string::npos) << c.name << ": " << message;
        if (c.userFolder) {  // the user's folder is left as it was
            EXPECT_TRUE(fs::is_directory(root / "User/Documents")) << c.name;
        }
    }
}

// Only the empty root here: were the refusal missing, a root of "/" would lay a device over
// this machine (tests/hardening tries those in a namespace where every mount is read-only).
TEST(DeviceLayout, InitRefusesAnEmptyRootBeforeWriting) {
    sim::Status laid = sim::initDevice("");
    ASSERT_FALSE(laid);
    EXPECT_EQ(laid.error().message, *device::rootRefusal(""));
    EXPECT_FALSE(fs::exists("Applications"));
}
