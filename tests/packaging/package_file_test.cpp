// The tweak's .deb as tweaks ship: its control fields, and its files at their device paths,
// read back with Debian's own dpkg-deb.
#include <gtest/gtest.h>

#include <sstream>

#include "sim/device/child_process.h"
#include "sim/device/packages/control_paragraphs.h"
#include "sim/device/packages/deb_file.h"
#include "tests/fixtures/required.h"

namespace {

// Reads the built package back through dpkg-deb and compares it with the values the build gave it.
// dpkgDeb runs the tool with the given arguments, reads both pipes to their end before waiting for
// the exit, and returns the standard output. One test parses the control fields and recomputes the
// installed size from the file listing; the other checks the paths and owners in that same
// listing. A failing dpkg-deb is recorded but does not stop the caller, which goes on with
// whatever was printed.
std::string dpkgDeb(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"dpkg-deb"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    sim::SpawnOptions options;
    options.standardOutput = sim::stream::Pipe{};
    options.standardError = sim::stream::Pipe{};
    sim::ChildProcess child =
        testing_support::required(sim::ChildProcess::spawn(sim::packages::kDpkgDeb, argv, options));
    sim::CapturedOutput output = testing_support::required(child.readToEnd(64u << 20));
    EXPECT_TRUE(child.wait().succeeded()) << output.standardError;
    return output.standardOutput;
}

TEST(PackageFile, ControlFieldsAreThoseOfATweak) {
    sim::Result<std::vector<sim::packages::Paragraph>> parsed =
        sim::packages::parseParagraphs(dpkgDeb({"--field", PACKAGE_FILE}));
    // Has to be fatal, because the result is dereferenced on the next line.
    ASSERT_TRUE(parsed) << parsed.error().message;
    const std::vector<sim::packages::Paragraph>& control = *parsed;
    ASSERT_EQ(control.size(), 1u);
    const std::pair<const char*, std::string> expected[] = {
        {"Package", PACKAGE_IDENTIFIER},
        {"Name", "Duskveil"},
        {"Version", PROJECT_VERSION},
        {"Architecture", PACKAGE_ARCHITECTURE},
        {"Maintainer", PACKAGE_MAINTAINER},
        {"Author", PACKAGE_AUTHOR},
        {"Depends", "mobilesubstrate, preferenceloader"},
        {"Section", "Tweaks"},
    };
    // A field missing from the paragraph compares unequal to any expected string, so it fails here
    // like a wrong value.
    for (const auto& [field, value] : expected) EXPECT_EQ(control[0].get(field), value) << field;
    // The simulated device's own architecture, which no real device takes.
    EXPECT_TRUE(std::string(PACKAGE_ARCHITECTURE).starts_with("duskveil-sim-"));
    // Installed-Size in KiB: at least the files' bytes, each rounded up to a whole KiB.
    const std::string size = control[0].get("Installed-Size").value_or("");
    ASSERT_FALSE(size.empty()) << "Installed-Size is given";
    // With digits only and at least one of them, the std::stoull below finds a number and reads
    // the whole text.
    ASSERT_EQ(size.find_first_not_of("0123456789"), std::string::npos) << size;
    std::uintmax_t bytes = 0, kibibytes = 0;
    std::istringstream listing(dpkgDeb({"--contents", PACKAGE_FILE}));
    // A listing line holds mode, owner, size, date, time and path. The first three are read as
    // words and getline takes the rest, so the next round starts at a new line's mode.
    for (std::string mode, owner, line; listing >> mode >> owner;) {
        std::uintmax_t fileBytes = 0;
        listing >> fileBytes;
        std::getline(listing, line);
        bytes += fileBytes;
        // Adding 1023 before dividing rounds up: 1500 bytes give 2523 / 1024 = 2 KiB, 1024 bytes
        // give 1, and an empty file gives 0. A directory counts as 1 KiB whatever size is listed.
        kibibytes += mode[0] == 'd' ? 1 : (fileBytes + 1023) / 1024;
    }
    EXPECT_GT(bytes, 100'000u) << "the injector, the bundle and their files";
    EXPECT_EQ(std::stoull(size), kibibytes);
    std::string description = control[0].get("Description").value_or("");
    EXPECT_NE(description.find("Night appearance for the map views"), std::string::npos);
    // Continuation lines in a control file begin with a space, so a newline followed by a space
    // means that the description goes beyond its first line.
    EXPECT_NE(description.find("\n "), std::string::npos) << "a long description follows";
    EXPECT_NE(std::string(PACKAGE_FILE)
                  .find(std::string(PACKAGE_IDENTIFIER) + "_" + PROJECT_VERSION + "_" +
                        PACKAGE_ARCHITECTURE + ".deb"),
              std::string::npos);
}

TEST(PackageFile, FilesSitAtTheirDevicePathsOwnedByRoot) {
    std::string contents = dpkgDeb({"--contents", PACKAGE_FILE});
    for (const char* path : {"./Library/MobileSubstrate/DynamicLibraries/Duskveil.dylib",
                             "./Library/MobileSubstrate/DynamicLibraries/Duskveil.plist",
                             "./Library/PreferenceBundles/duskveilsettings.bundle/duskveilsettings",
                             "./Library/PreferenceBundles/duskveilsettings.bundle/Info.plist",
                             "./Library/PreferenceBundles/duskveilsettings.bundle/Root.plist",
                             "./Library/PreferenceBundles/duskveilsettings.bundle/my_tweaks.plist",
                             "./Library/PreferenceLoader/Preferences/duskveilsettings.plist"}) {
        // The space before and the newline after tie the match to the whole path at the end of a
        // line, so a longer path that merely contains this one does not count.
        EXPECT_NE(contents.find(std::string(" ") + path + "\n"), std::string::npos)
            << path << " missing from\n"
            << contents;
    }
    std::istringstream lines(contents);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_NE(line.find(" root/root "), std::string::npos) << line;
        // The entry for the package's top folder ends in " ./" and is the one exception to the
        // rule that everything lies under Library.
        EXPECT_TRUE(line.find(" ./Library/") != std::string::npos || line.ends_with(" ./"))
            << "only the product's own places: " << line;
    }
    // The injector is the only library the substrate loader finds there, with its filter.
    EXPECT_EQ(contents.find(".dylib"), contents.rfind(".dylib"));
}

}  // namespace
