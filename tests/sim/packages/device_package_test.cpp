// `device init` installs the product from its own package: what the device holds is what the
// package holds, recorded as the device's dpkg records it.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "sim/device/child_process.h"
#include "sim/device/device_data.h"
#include "sim/device/packages/deb_file.h"
#include "tests/fixtures/required.h"
#include "tests/sim/temp_root.h"

namespace {

namespace fs = std::filesystem;

// Holds a freshly made device root against an independent unpacking of the one bundled package.
// The expected map of device path to bytes drives the comparison of file contents and of the
// package's list file, and the status records are then looked up by their exact text. Afterwards
// one file is deleted and the same root is laid out again, so the second half depends on the state
// the first half checked.
std::string readText(const fs::path& path) {
    // A file that cannot be opened reads as empty text instead of raising an error, so a missing
    // file shows up as a difference in bytes.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The product's files as Debian's own dpkg-deb unpacks them, device path -> bytes.
std::map<std::string, std::string> unpackedByDpkgDeb(const fs::path& deb, const fs::path& into) {
    // The -x mode extracts only the file tree, so the package's control files never enter the map.
    sim::ChildProcess unpack = testing_support::required(sim::ChildProcess::spawn(
        sim::packages::kDpkgDeb, {"dpkg-deb", "-x", deb.string(), into.string()}));
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed unpacking is
    // recorded and the walk still runs.
    EXPECT_TRUE(unpack.wait().succeeded());
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(into)) {
        // Folders carry no bytes to compare. With `into` as /tmp/u, the file /tmp/u/Library/x gets
        // the key "/Library/x".
        if (entry.is_regular_file())
            files["/" + entry.path().lexically_relative(into).string()] = readText(entry.path());
    }
    return files;
}

TEST(DevicePackage, InitInstallsTheProductFromItsPackageAndAgainReinstallsIt) {
    sim::Result<std::vector<fs::path>> bundled = sim::bundledPackages();
    ASSERT_TRUE(bundled) << bundled.error().message;
    const std::vector<fs::path>& packages = *bundled;
    ASSERT_EQ(packages.size(), 1u);
    sim::testing::TempRoot root;
    // A sibling of the root, not a folder in it: /tmp/r gives /tmp/r/../r-unpacked, so the
    // unpacked copy cannot be mistaken for installed files.
    fs::path unpacked = root.path() / "../" / (root.path().filename().string() + "-unpacked");
    std::map<std::string, std::string> expected = unpackedByDpkgDeb(packages[0], unpacked);
    fs::remove_all(unpacked);
    // Guards the loop below, which would pass without checking anything if the map were empty.
    for (const char* path : {"/Library/MobileSubstrate/DynamicLibraries/Duskveil.dylib",
                             "/Library/MobileSubstrate/DynamicLibraries/Duskveil.plist",
                             "/Library/PreferenceBundles/duskveilsettings.bundle/duskveilsettings",
                             "/Library/PreferenceBundles/duskveilsettings.bundle/Info.plist",
                             "/Library/PreferenceBundles/duskveilsettings.bundle/Root.plist",
                             "/Library/PreferenceLoader/Preferences/duskveilsettings.plist"}) {
        EXPECT_TRUE(expected.count(path)) << "the package lacks " << path;
    }

    std::string list = readText(root.host("/var/lib/dpkg/info/com.kestrane.duskveil.list"));
    for (const auto& [path, bytes] : expected) {
        EXPECT_EQ(readText(root.host(path)), bytes) << path << " differs from the package's";
        // The newlines on both sides demand a whole line; otherwise /Library/x would also be found
        // inside /Library/x.plist.
        EXPECT_NE(list.find("\n" + path + "\n"), std::string::npos) << path << " is not listed";
    }
    std::string status = readText(root.host("/var/lib/dpkg/status"));
    for (const char* record : {"Package: mobilesubstrate\nStatus: install ok installed\n",
                               "Package: preferenceloader\nStatus: install ok installed\n",
                               "Package: com.kestrane.duskveil\nStatus: install ok installed\n"}) {
        EXPECT_NE(status.find(record), std::string::npos) << status;
    }

    // Laying out again reinstalls: a file lost since comes back, and each package is
    // recorded once.
    fs::remove(root.host("/Library/MobileSubstrate/DynamicLibraries/Duskveil.plist"));
    sim::testing::layOutDevice(root.path());
    EXPECT_EQ(readText(root.host("/Library/MobileSubstrate/DynamicLibraries/Duskveil.plist")),
              expected["/Library/MobileSubstrate/DynamicLibraries/Duskveil.plist"]);
    // First and last occurrence coincide only if the text does not occur twice, so a record
    // appended by the second layout would be noticed.
    std::string again = readText(root.host("/var/lib/dpkg/status"));
    for (const char* name : {"Package: mobilesubstrate\n", "Package: com.kestrane.duskveil\n"})
        EXPECT_EQ(again.find(name), again.rfind(name)) << again;
}

}  // namespace
