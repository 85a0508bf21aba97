// Installing and removing packages on a fresh device root, as the device's dpkg does: the
// files land under the root and nowhere else, the database records them, and every package
// that cannot be taken whole is refused with the root left exactly as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "sim/device/packages/package_installer.h"
#include "tests/fixtures/temp_folder.h"
#include "tests/sim/packages/test_deb.h"
#include "tests/sim/temp_root.h"

namespace {

namespace fs = std::filesystem;
using sim::packages::installPackage;
using sim::packages::removePackage;
using sim::testing::file;
using sim::testing::folder;
using sim::testing::link;
using sim::testing::TarEntry;
using sim::testing::TestPackage;

// A file that is missing or cannot be opened reads as an empty string, not as an error. A check
// that some text is absent therefore also passes when the whole file is gone, so pair it with a
// check for something that must be there.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Everything under a folder: each path with its kind, mode and bytes or link target. The
// database's lock file is dpkg's and holds nothing.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    // Keyed by path, so two snapshots compare equal whatever order the file system lists its
    // entries in.
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(folder);
         it != fs::recursive_directory_iterator(); ++it) {
        std::string relative = it->path().lexically_relative(folder).string();
        if (relative == "var/lib/dpkg/lock") continue;
        struct stat st {};
        ::lstat(it->path().c_str(), &st);
        // st_mode carries the kind of entry as well as its permission bits, so a file turned into
        // a folder and a mere chmod both count as a change. A plain file of mode 0644 is 0100644
        // in octal and is written here as 33188. Times and owners are left out: a rewrite with the
        // same bytes and mode does not show.
        std::string what = std::to_string(st.st_mode);
        // lstat did not follow the link, so the link itself is described. Recording its target
        // text makes a link that was turned to point elsewhere show up, even if the old and new
        // targets hold the same.
        if (S_ISLNK(st.st_mode)) {
            what += " -> " + fs::read_symlink(it->path()).string();
            it.disable_recursion_pending();
        } else if (S_ISREG(st.st_mode)) {
            what += " " + readText(it->path());
        }
        entries[relative] = what;
    }
    return entries;
}

// A fresh device at <folder>/root; the package files go beside it in <folder>, which is
// where a member escaping the root would land first.
class PackageInstaller : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture object for each test, so each test starts on its own newly
    // laid out device and sees nothing of the others. The members are initialised before this body
    // runs, which is why outside_ can already be used here.
    PackageInstaller() {
        root_.path_ = outside_ / "root";
        sim::testing::layOutDevice(root_.path_);
    }

    // Turns paths as the device sees them into paths on the machine running the test. host() drops
    // the leading slash because joining an absolute path would discard path_: "/Library/a" must
    // become <root>/Library/a, not the machine's own /Library/a. The argument must begin with a
    // slash; an empty one makes substr throw.
    struct Root {
        fs::path path_;
        const fs::path& path() const { return path_; }
        fs::path host(const std::string& devicePath) const { return path_ / devicePath.substr(1); }
    };

    // What lies beside the root: its own folder and the package files written there.
    std::vector<std::string> besideTheRoot() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(outside_.path()))
            names.push_back(entry.path().filename().string());
        // directory_iterator promises no order, and the result is compared with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    // The default name is shared, so a second call in the same test overwrites the earlier
    // test.deb. Install the first package before writing the next.
    fs::path write(const TestPackage& package, const std::string& name = "test.deb") {
        return package.write(outside_ / name);
    }
    std::string status() const { return readText(root_.host("/var/lib/dpkg/status")); }
    std::string list(const std::string& package) const {
        return readText(root_.host("/var/lib/dpkg/info/" + package + ".list"));
    }

    testing_support::TempFolder outside_{"duskveil-pkg"};
    Root root_;
};

// The last member, ./usr/share/tool/a.txt, comes without entries for its parent folders, so the
// installer has to make and record those itself.
TEST_F(PackageInstaller, InstallsFilesFoldersAndLinksAndRecordsThePackage) {
    TestPackage package;
    package.data = {folder("./"),
                    folder("./Library/"),
                    folder("./Library/Tool/"),
                    file("./Library/Tool/tool.plist", "<plist/>"),
                    file("./Library/Tool/run", "#!/bin/sh\n", 04755),
                    link("./Library/Tool/prefs", "/var/mobile/Library/Preferences"),
                    file("./usr/share/tool/a.txt", "implied folders")};
    sim::Result<sim::packages::PackageReport> report = installPackage(root_.path(), write(package));
    // ASSERT and not EXPECT, because the lines below dereference the report, and a failed result
    // has none to give.
    ASSERT_TRUE(report.ok()) << report.error().message;
    EXPECT_EQ(report->package, "com.example.tool");
    EXPECT_EQ(report->version, "1.0");
    EXPECT_FALSE(report->reinstalled);

    EXPECT_EQ(readText(root_.host("/Library/Tool/tool.plist")), "<plist/>");
    EXPECT_EQ(readText(root_.host("/usr/share/tool/a.txt")), "implied folders");
    struct stat st {};
    ASSERT_EQ(::stat(root_.host("/Library/Tool/run").c_str(), &st), 0);
    // The mask 07777 keeps the set-user-id, set-group-id and sticky bits beside the permissions.
    // The archive says 04755 and exactly 0755 must remain; a mask of 0777 would hide a bit that
    // got through.
    EXPECT_EQ(st.st_mode & 07777, 0755u) << "no set-user-id bit reaches the device";
    // An absolute target means the device's path, so it is written relative, inside the root.
    EXPECT_EQ(fs::read_symlink(root_.host("/Library/Tool/prefs")),
              "../../var/mobile/Library/Preferences");
    // is_directory follows the link, so this holds only if the target is really found. From
    // /Library/Tool the two ".." steps climb to the root, and var/mobile/Library/Preferences is
    // looked up from there.
    EXPECT_TRUE(fs::is_directory(root_.host("/Library/Tool/prefs")));
    // A file is written under a passing name beside its place; once the install succeeds, that
    // name must be gone.
    EXPECT_FALSE(fs::exists(root_.host("/Library/Tool/tool.plist.dpkg-new")));

    std::string recorded = status();
    // The searched text spans both lines, so Status has to follow Package directly. The package's
    // own control text has no such field, which means the line comes from the installer.
    EXPECT_NE(recorded.find("Package: com.example.tool\nStatus: install ok installed\n"),
              std::string::npos)
        << recorded;
    EXPECT_NE(recorded.find("Depends: mobilesubstrate\n"), std::string::npos);
    // The list starts with "/." and then keeps the archive's order. Folders the archive only
    // implies, such as /usr, stand just before the member that needs them. Comparing the whole
    // text also catches a path listed twice.
    EXPECT_EQ(list("com.example.tool"),
              "/.\n/Library\n/Library/Tool\n/Library/Tool/tool.plist\n/Library/Tool/run\n"
              "/Library/Tool/prefs\n/usr\n/usr/share\n/usr/share/tool\n/usr/share/tool/a.txt\n");
    // The list above has ten lines; the count leaves out "/.", which gives 9.
    EXPECT_EQ(report->paths, 9u);
}

TEST_F(PackageInstaller, InstallingAgainReplacesThePackageAndDropsWhatItNoLongerHolds) {
    TestPackage first;
    // The two versions cover three cases between them: kept is in both but with new bytes,
    // Old/dropped is only in the first, and new is only in the second.
    first.data = {file("./Library/Tool/kept", "one"), file("./Library/Tool/Old/dropped", "old")};
    ASSERT_TRUE(installPackage(root_.path(), write(first)).ok());

    TestPackage second;
    // A "status" field of the package's own, in any case, never stands for the device's.
    second.control =
        "Package: com.example.tool\nVersion: 2.0\nArchitecture: all\nDescription: x\n"
        "status: half-installed\n";
    second.data = {file("./Library/Tool/kept", "two"), file("./Library/Tool/new", "new")};
    sim::Result<sim::packages::PackageReport> report = installPackage(root_.path(), write(second));
    ASSERT_TRUE(report.ok()) << report.error().message;
    EXPECT_TRUE(report->reinstalled);
    EXPECT_EQ(readText(root_.host("/Library/Tool/kept")), "two");
    EXPECT_EQ(readText(root_.host("/Library/Tool/new")), "new");
    EXPECT_FALSE(fs::exists(root_.host("/Library/Tool/Old/dropped")));
    // The folder Old existed only for the dropped file, so it must go once it is empty.
    // /Library/Tool stays, because the second version still has files there.
    EXPECT_FALSE(fs::exists(root_.host("/Library/Tool/Old")));
    std::string recorded = status();
    // The first and the last match are at the same place if the text occurs once, but also if it
    // never occurs, when both are npos. The check for the Status line below rules out the second
    // case.
    EXPECT_EQ(recorded.find("Package: com.example.tool"),
              recorded.rfind("Package: com.example.tool"))
        << "one record per package:\n"
        << recorded;
    EXPECT_NE(recorded.find("Version: 2.0"), std::string::npos);
    EXPECT_EQ(recorded.find("Version: 1.0"), std::string::npos);
    EXPECT_NE(recorded.find("Package: com.example.tool\nStatus: install ok installed\n"),
              std::string::npos)
        << recorded;
    // The package spells its field in lower case, so an installer that dropped only an exact
    // "Status" would leave this text in the record beside its own line.
    EXPECT_EQ(recorded.find("half-installed"), std::string::npos) << recorded;
    // The list has to be written anew and not added to: the paths under Old are no longer the
    // package's, and a later removal goes by what is recorded here.
    EXPECT_EQ(list("com.example.tool"),
              "/.\n/Library\n/Library/Tool\n/Library/Tool/kept\n/Library/Tool/new\n");
}

TEST_F(PackageInstaller, RemovingTakesItsFilesAndEmptyFoldersButLeavesSharedOnes) {
    TestPackage package;
    package.data = {file("./Library/Tool/a", "a"), link("./Library/Tool/l", "a"),
                    file("./Library/MobileSubstrate/DynamicLibraries/Tool.plist", "filter")};
    ASSERT_TRUE(installPackage(root_.path(), write(package)).ok());
    // Shows that the file was there to begin with, without which its absence after the removal
    // would prove nothing.
    ASSERT_TRUE(fs::exists(root_.host("/Library/Tool/a")));
    // Something of the user's in a folder the package made keeps that folder.
    std::ofstream(root_.host("/Library/Tool/user-file")) << "mine";

    sim::Result<sim::packages::PackageReport> report =
        removePackage(root_.path(), "com.example.tool");
    ASSERT_TRUE(report.ok()) << report.error().message;
    // removePackage is given only the root and a name, so the version it reports has to come from
    // what the install recorded on the device.
    EXPECT_EQ(report->version, "1.0");
    EXPECT_FALSE(fs::exists(root_.host("/Library/Tool/a")));
    // is_symlink looks at the link itself. exists would follow it to the file a, which is gone by
    // now, and so would call a leftover dangling link absent.
    EXPECT_FALSE(fs::is_symlink(root_.host("/Library/Tool/l")));
    EXPECT_FALSE(fs::exists(root_.host("/Library/MobileSubstrate/DynamicLibraries/Tool.plist")));
    EXPECT_TRUE(fs::exists(root_.host("/Library/Tool/user-file")));
    // The product's files and the base packages' folders stay.
    EXPECT_TRUE(fs::exists(root_.host("/Library/MobileSubstrate/DynamicLibraries/Duskveil.dylib")));
    EXPECT_TRUE(fs::is_directory(root_.host("/Library/MobileSubstrate/DynamicLibraries")));
    EXPECT_FALSE(fs::exists(root_.host("/var/lib/dpkg/info/com.example.tool.list")));
    EXPECT_EQ(status().find("com.example.tool"), std::string::npos);

    // With the record gone, a second removal has to fail by name; it must not pass as a success
    // that had nothing to do.
    sim::Result<sim::packages::PackageReport> again =
        removePackage(root_.path(), "com.example.tool");
    ASSERT_FALSE(again.ok());
    EXPECT_NE(again.error().message.find("package com.example.tool is not installed"),
              std::string::npos)
        << again.error().message;
}

TEST_F(PackageInstaller, RemovingTheProductLeavesTheBaseFoldersAndRemovingABaseItNeedsIsRefused) {
    // The dependency has to be noticed before the first file is deleted. The comparison with this
    // snapshot after the refusal checks that, database included.
    auto before = snapshot(root_.path());
    sim::Result<sim::packages::PackageReport> refused =
        removePackage(root_.path(), "mobilesubstrate");
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(
        refused.error().message.find("dependency problems prevent removal of mobilesubstrate: "
                                     "com.kestrane.duskveil depends on it"),
        std::string::npos)
        << refused.error().message;
    EXPECT_EQ(snapshot(root_.path()), before);

    // The order counts here: taking the product away is what frees mobilesubstrate, and the last
    // call of this test is the very one that was refused above.
    ASSERT_TRUE(removePackage(root_.path(), "com.kestrane.duskveil").ok());
    EXPECT_FALSE(
        fs::exists(root_.host("/Library/MobileSubstrate/DynamicLibraries/Duskveil.dylib")));
    EXPECT_FALSE(fs::exists(root_.host("/Library/PreferenceBundles/duskveilsettings.bundle")));
    EXPECT_TRUE(fs::is_directory(root_.host("/Library/MobileSubstrate/DynamicLibraries")));
    EXPECT_TRUE(fs::is_directory(root_.host("/Library/PreferenceLoader/Preferences")));
    // Nothing depends on the base packages any more.
    EXPECT_TRUE(removePackage(root_.path(), "mobilesubstrate").ok());
}

TEST_F(PackageInstaller, ARefusedPackageLeavesTheRootAsItWasAndNothingOutsideIt) {
    // Unlike the default control text of TestPackage, this one has no Depends, so a case can
    // append its own. It names the device's architecture, so a case built on it is not refused for
    // that before its own fault is reached.
    const std::string normal =
        "Package: com.example.tool\nVersion: 1.0\nArchitecture: " DUSKVEIL_DEVICE_ARCHITECTURE
        "\nDescription: x\n";
    auto withControl = [](std::string control, std::vector<TarEntry> data) {
        TestPackage p;
        p.control = std::move(control);
        p.data = std::move(data);
        return p;
    };
    auto withData = [&](std::vector<TarEntry> data) {
        return withControl(normal, std::move(data));
    };
    TestPackage withScript = withData({file("./Library/Tool/a", "a")});
    // This goes into control.tar beside ./control and not among the package's files, since that is
    // where dpkg looks for maintainer scripts.
    withScript.moreControl = {file("./postinst", "#!/bin/sh\ntouch /tmp/pwned\n", 0755)};
    // Files are written beside their place first; a name the file system refuses, late in the
    // package, must take back the folders and files written before it.
    std::vector<TarEntry> lateFailure = {file("./Library/Tool/first", "1"),
                                         file("./Library/Tool/Deep/second", "2"),
                                         file("./Library/Tool/" + std::string(300, 'x'), "3")};

    // A pax record naming the next member "path", as tar writes it: "LEN path=VALUE\n".
    auto paxPath = [](const std::string& path) {
        std::string record = " path=" + path + "\n";
        // LEN counts the whole record, its own digits included, so it is searched for upwards from
        // the least it could be. For "./Library/a\tb", 13 bytes, the rest of the record is 20
        // bytes: 21 fails because 2 + 20 is 22, then 22 fits. Where the digits grow the loop goes
        // on: a rest of 98 bytes gives 101.
        std::size_t length = record.size() + 1;
        while (std::to_string(length).size() + record.size() != length) ++length;
        // The record renames the member that comes next, so a case must put it directly before
        // that member. "./placeholder" is then to be taken under the recorded path.
        return TarEntry{"./PaxHeaders/member", 'x', std::to_string(length) + record, "", 0644};
    };
    const std::string settingsFile =
        "/var/mobile/Library/Preferences/com.kestrane.duskveilsettings.plist";
    // The NUL case appends std::string("\0x", 2) to this path. The length has to be given: built
    // from the bare literal, the string would end at the NUL and be empty, and the case would test
    // an ordinary path.
    const std::string productPlist = "./Library/MobileSubstrate/DynamicLibraries/Duskveil.plist";

    // The text in fault is searched for within the error message, so a case passes only when the
    // package is refused for the reason it is there to show, not for some other flaw.
    struct Case {
        const char* what;
        TestPackage package;
        const char* fault;
    };
    // The length 16 in the Maintainer case takes in the NUL: "Maintainer: a" is 13 bytes, followed
    // by the NUL, the b and the line break. In the last case the name of 300 letters exceeds the
    // 255 bytes that common file systems allow, while the two members before it are sound, so
    // writing fails partway.
    const Case cases[] = {
        // A line break would make the package's list name the user's settings file, which a
        // removal would then delete.
        {"a line break in a name", withData({file("./Library/Evil\n" + settingsFile, "x")}),
         "member ./Library/Evil\\x0a/var/mobile/Library/Preferences/"
         "com.kestrane.duskveilsettings.plist has a control character in its name"},
        {"a line break in a long name",
         withData({file("./Library/" + std::string(120, 'n') + "\r" + settingsFile, "x")}),
         "has a control character in its name"},
        // The NUL ends the name the file system sees: the product's filter plist.
        {"a NUL in a pax path",
         withData({paxPath(productPlist + std::string("\0x", 2)), file("./placeholder", "x")}),
         "DynamicLibraries/Duskveil.plist\\x00x has a control character in its name"},
        {"a tab in a pax path", withData({paxPath("./Library/a\tb"), file("./placeholder", "x")}),
         "has a control character in its name"},
        // The product's record of its files, replaced, would let a later package overwrite them.
        {"the product's file list",
         withData({file("./var/lib/dpkg/info/com.kestrane.duskveil.list", "/.\n")}),
         "member /var/lib/dpkg/info/com.kestrane.duskveil.list is in the package database"},
        {"the database's status", withData({file("./var/lib/./dpkg//status", "")}),
         "member /var/lib/dpkg/status is in the package database"},
        {"the database folder itself", withData({folder("./var/lib/dpkg/")}),
         "member /var/lib/dpkg is in the package database"},
        {"a control field with a NUL",
         withControl(normal + std::string("Maintainer: a\0b\n", 16), {}),
         "field Maintainer holds a control character ('a\\x00b')"},
        {"a control field with a carriage return inside",
         withControl(normal + "Homepage: https://x.example/\rStatus: held\n", {}),
         "field Homepage holds a control character"},
        {"an absolute member", withData({file("./Library/ok", "ok"), file("/escaped", "x")}),
         "member /escaped has an absolute path"},
        {"a member climbing out", withData({file("./../escaped", "x")}), "climbs out with .."},
        {"a member climbing out midway", withData({file("./Library/../../escaped", "x")}),
         "climbs out with .."},
        {"a link out of the root", withData({link("./Library/out", "../../escaped")}),
         "points outside the device"},
        {"a link out from the top", withData({link("./out", "/../escaped")}),
         "points outside the device"},
        {"a member through the package's own link",
         withData({link("./Library/here", "."), file("./Library/here/x", "x")}),
         "passes through /Library/here, which the package makes a link"},
        {"a member through a link of the device", withData({file("./User/Library/x", "x")}),
         "passes through /User, a link on the device"},
        {"a member through a file of the package",
         withData({file("./Library/f", "f"), file("./Library/f/x", "x")}),
         "passes through /Library/f, which the package makes a file"},
        {"a folder over the device's link", withData({folder("./User/")}),
         "folder /User is a link on the device"},
        {"a file over a folder", withData({file("./Library/PreferenceBundles", "x")}),
         "/Library/PreferenceBundles is a folder on the device"},
        {"another package's file",
         withData({file("./Library/MobileSubstrate/DynamicLibraries/Duskveil.dylib", "x")}),
         "trying to overwrite '/Library/MobileSubstrate/DynamicLibraries/Duskveil.dylib', which "
         "is also in package com.kestrane.duskveil"},
        {"a hard link", withData({{"./Library/h", '1', "", "Library/ok", 0644}}), "a hard link"},
        {"a device file", withData({{"./dev/null", '3', "", "", 0666}}), "tar type '3'"},
        {"a member named twice", withData({file("./Library/a", "1"), file("./Library/a", "2")}),
         "member /Library/a appears twice"},
        {"a foreign architecture",
         withControl("Package: com.example.tool\nVersion: 1.0\nArchitecture: amd64\n", {}),
         "is for architecture 'amd64'; this device takes " DUSKVEIL_DEVICE_ARCHITECTURE},
        {"a real device's package",
         withControl("Package: com.example.tool\nVersion: 1.0\nArchitecture: iphoneos-arm\n", {}),
         "is built for a real device (iphoneos-arm), whose binaries this simulated device cannot "
         "run; install the package built for it (" DUSKVEIL_DEVICE_ARCHITECTURE ")"},
        {"a real 64-bit device's package",
         withControl("Package: com.example.tool\nVersion: 1.0\nArchitecture: iphoneos-arm64\n", {}),
         "is built for a real device (iphoneos-arm64)"},
        {"no architecture", withControl("Package: com.example.tool\nVersion: 1.0\n", {}),
         "is for architecture ''"},
        {"an unmet dependency",
         withControl(normal + "Depends: mobilesubstrate, libfoo0 | libbar0\n", {}),
         "com.example.tool depends on libfoo0 | libbar0, which the device does not have"},
        {"a dependency on a newer version",
         withControl(normal + "Pre-Depends: mobilesubstrate (>= 1.0)\n", {}),
         "depends on mobilesubstrate (>= 1.0)"},
        {"a malformed dependency", withControl(normal + "Depends: Mobile Substrate\n", {}),
         "Depends: 'Mobile Substrate' is not a package name"},
        {"a conflict", withControl(normal + "Conflicts: preferenceloader\n", {}),
         "conflicts with preferenceloader, which the device has"},
        {"a maintainer script", withScript, "has a postinst script"},
        {"no package name", withControl("Version: 1.0\nArchitecture: all\n", {}),
         "names no valid package"},
        {"a bad version",
         withControl("Package: com.example.tool\nVersion: one\nArchitecture: all\n", {}),
         "has no valid version ('one')"},
        {"a bad control file", withControl("Package: com.example.tool\n oops\nnot a field\n", {}),
         "control file, line 3: not a field"},
        {"a name the file system refuses", withData(lateFailure), "cannot write"},
    };
    // The cases share one root, which is not laid out again between them. The snapshot is
    // therefore taken anew in each round, so that a change is blamed on the case that made it.
    for (const Case& c : cases) {
        auto before = snapshot(root_.path());
        fs::path deb = write(c.package);
        sim::Result<sim::packages::PackageReport> report = installPackage(root_.path(), deb);
        // Stops the whole test, since an accepted package has no error to read and would have
        // altered the root for the cases that follow.
        ASSERT_FALSE(report.ok()) << c.what;
        EXPECT_NE(report.error().message.find(c.fault), std::string::npos)
            << c.what << ": " << report.error().message;
        EXPECT_EQ(snapshot(root_.path()), before) << c.what << " changed the root";
        // A member named "../escaped" would land in this folder, one step above the root. The list
        // is compared whole, so a stray file of whatever name fails the check.
        EXPECT_EQ(besideTheRoot(), (std::vector<std::string>{"root", "test.deb"}))
            << c.what << " wrote outside the root";
        fs::remove(deb);
    }
}

TEST_F(PackageInstaller, ADamagedOrForeignFileIsRefusedWithDpkgDebsReason) {
    TestPackage good;
    good.data = {file("./Library/Tool/a", std::string(4000, 'a'))};
    std::string bytes = good.bytes();
    auto writeBytes = [&](const std::string& name, const std::string& content) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed out.
        std::ofstream(outside_ / name, std::ios::binary) << content;
        return outside_ / name;
    };
    std::string corruptData = bytes;
    // The data part is last in the package: a 512-byte header, the 4000 bytes padded to 4096, and
    // 1024 zero bytes at the end. Stepping back over the last two reaches the end of the header,
    // and 400 more gives its byte 112, one of the owner digits. The stored checksum then no longer
    // matches, while the control part stays intact.
    corruptData[corruptData.size() - 4096 - 1024 - 400] ^= 0x55;  // inside the data header
    struct Case {
        const char* what;
        fs::path file;
        const char* fault;
    };
    // The files are written while this array is being built and lie side by side, so each needs a
    // name of its own. Half of the good package ends inside data.tar. The package without a
    // control file still has a control.tar, but an empty one.
    const Case cases[] = {
        {"a missing file", outside_ / "absent.deb", "no such package file"},
        {"a text file", writeBytes("text.deb", "Package: x\n"),
         "is not a Debian package (not an ar archive)"},
        {"a cut package", writeBytes("cut.deb", bytes.substr(0, bytes.size() / 2)), "is damaged: "},
        {"an ar of something else",
         writeBytes("other.deb", sim::testing::arArchive({{"hello.txt", "hi"}})), "is damaged: "},
        {"no control file",
         writeBytes("nocontrol.deb",
                    sim::testing::arArchive({{"debian-binary", "2.0\n"},
                                             {"control.tar", sim::testing::tarArchive({})},
                                             {"data.tar", sim::testing::tarArchive({})}})),
         "has no control file"},
        {"a damaged data part", writeBytes("corrupt.deb", corruptData),
         "data part, tar header checksum"},
    };
    for (const Case& c : cases) {
        auto before = snapshot(root_.path());
        sim::Result<sim::packages::PackageReport> report = installPackage(root_.path(), c.file);
        ASSERT_FALSE(report.ok()) << c.what;
        EXPECT_NE(report.error().message.find(c.fault), std::string::npos)
            << c.what << ": " << report.error().message;
        // The control part of corrupt.deb reads well, so the damage is met only after it. Even
        // then nothing may have been changed.
        EXPECT_EQ(snapshot(root_.path()), before) << c.what;
    }
}

TEST_F(PackageInstaller, AFolderWithoutADeviceIsRefusedAndGetsNothing) {
    fs::path empty = outside_ / "not-a-device";
    fs::create_directory(empty);
    TestPackage package;
    package.control = "Package: com.example.tool\nVersion: 1.0\nArchitecture: all\n";
    package.data = {file("./a", "a")};
    // The package suits any architecture and depends on nothing, which leaves the folder as the
    // only reason to refuse it.
    fs::path deb = write(package);
    // Both calls run while the list is built, before the first result is checked, so the second
    // meets whatever the first may have left behind.
    for (const sim::Result<sim::packages::PackageReport>& report :
         {installPackage(empty, deb), removePackage(empty, "com.example.tool")}) {
        ASSERT_FALSE(report.ok());
        EXPECT_NE(report.error().message.find("holds no device"), std::string::npos)
            << report.error().message;
        EXPECT_NE(report.error().message.find("duskveil device init"), std::string::npos)
            << report.error().message;
    }
    // A database folder or a lock file made before the refusal would show here.
    EXPECT_TRUE(fs::is_empty(empty));
}

}  // namespace
