// reloadSettings against the settings file and the outside tweak's file on a fresh device root.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "injector/Duskveil.h"
#include "platform/foundation/PropertyList.h"
#include "tests/fixtures/xml_encodings.h"
#include "tests/injector/settings_files.h"
#include "tests/sim/temp_root.h"

namespace {

using namespace duskveil;
using namespace duskveil::testing;

// A plain copy of the two shared flags, so that a case can state both before and after in one
// value and compare them in one check.
struct Flags {
    bool nightMode;
    bool followNoctis;
    bool operator==(const Flags&) const = default;
};

// Lets a failed comparison name the flags, as in "{nightMode 1, followNoctis 0}", in place of raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Flags& flags) {
    return out << "{nightMode " << flags.nightMode << ", followNoctis " << flags.followNoctis
               << "}";
}

// The flags are loaded one after the other, not as one snapshot. That is enough here because
// reloads run on the calling thread, so none can fall between the two loads.
Flags currentFlags() {
    return {nightModeState.nightMode.load(), nightModeState.followNoctis.load()};
}
void setFlags(Flags flags) {
    nightModeState.nightMode.store(flags.nightMode);
    nightModeState.followNoctis.store(flags.followNoctis);
}

enum class File { Absent, Garbage, Written };

// Entries is an initializer_list, which only refers to its elements. They live as long as the
// array of cases in which they are written, so a ReloadCase must not be copied out to outlive it.
struct ReloadCase {
    const char* what;
    Flags before;
    File settingsFile;
    Entries settings;
    File noctisFile;
    Entries noctis;
    Flags after;
};

// Brings one file into the wanted state whatever the previous case left. Removing a file that is
// not there is no error, and the entries are ignored unless the file is Written.
void place(std::string_view path, File file, Entries entries) {
    if (file == File::Absent) removeFile(path);
    if (file == File::Garbage) writeText(path, "not a property list");
    if (file == File::Written) writePlist(path, entries);
}

// The device root is new for each test, but the flags belong to the whole process. They are reset
// afterwards so that a test does not inherit night mode from the one before.
class SettingsReload : public ::testing::Test {
  protected:
    sim::testing::TempRoot root;
    void TearDown() override { setFlags({false, false}); }
};

// Each row gives the flags before, both files, and the flags after. A key that is absent keeps its
// flag; following can then clear night mode but does not set it.
TEST_F(SettingsReload, FollowsTheSettingsFileAndTheOutsideTweaksRule) {
    const Flags off{false, false};
    const ReloadCase cases[] = {
        {"no settings file at all", off, File::Absent, {}, File::Absent, {}, off},
        {"a file without enabled keeps night mode",
         {true, false},
         File::Written,
         {},
         File::Absent,
         {},
         {true, false}},
        {"a file without enabled leaves a fresh app off, whatever following says",
         off,
         File::Written,
         {{"noctisIntegration", no()}},
         File::Absent,
         {},
         off},
        {"enabled alone: on, the outside tweak's file is not read",
         off,
         File::Written,
         {{"enabled", yes()}},
         File::Absent,
         {},
         {true, false}},
        {"enabled and following false: on",
         off,
         File::Written,
         {{"enabled", yes()}, {"noctisIntegration", no()}},
         File::Absent,
         {},
         {true, false}},
        {"enabled false and following: off",
         {true, false},
         File::Written,
         {{"enabled", no()}, {"noctisIntegration", yes()}},
         File::Written,
         {{"LQDDarkModeEnabled", yes()}},
         {false, true}},
        {"following, the outside tweak's file absent: off",
         off,
         File::Written,
         {{"enabled", yes()}, {"noctisIntegration", yes()}},
         File::Absent,
         {},
         {false, true}},
        {"following, the outside tweak's file unreadable: off",
         off,
         File::Written,
         {{"enabled", yes()}, {"noctisIntegration", yes()}},
         File::Garbage,
         {},
         {false, true}},
        {"following, the outside tweak's file without its key: off",
         off,
         File::Written,
         {{"enabled", yes()}, {"noctisIntegration", yes()}},
         File::Written,
         {{"other", yes()}},
         {false, true}},
        {"following, the outside tweak's dark mode off: off",
         off,
         File::Written,
         {{"enabled", yes()}, {"noctisIntegration", yes()}},
         File::Written,
         {{"LQDDarkModeEnabled", no()}},
         {false, true}},
        {"following, the outside tweak's dark mode on: on",
         off,
         File::Written,
         {{"enabled", yes()}, {"noctisIntegration", yes()}},
         File::Written,
         {{"LQDDarkModeEnabled", yes()}},
         {true, true}},
        {"only following in the file: it applies to the night mode kept",
         {true, false},
         File::Written,
         {{"noctisIntegration", yes()}},
         File::Written,
         {{"LQDDarkModeEnabled", no()}},
         {false, true}},
        {"settings file gone after start: both kept, the outside tweak on",
         {true, true},
         File::Absent,
         {},
         File::Written,
         {{"LQDDarkModeEnabled", yes()}},
         {true, true}},
        {"settings file gone after start: both kept, the outside tweak's file absent",
         {true, true},
         File::Absent,
         {},
         File::Absent,
         {},
         {false, true}},
        {"settings file unreadable: both kept",
         {true, false},
         File::Garbage,
         {},
         File::Absent,
         {},
         {true, false}},
        {"numbers as truth values",
         off,
         File::Written,
         {{"enabled", NSNumber::numberWithInteger(1)},
          {"noctisIntegration", NSNumber::numberWithInteger(0)}},
         File::Absent,
         {},
         {true, false}},
        {"zero switches night mode off",
         {true, false},
         File::Written,
         {{"enabled", NSNumber::numberWithInteger(0)}},
         File::Absent,
         {},
         {false, false}},
        {"keys are case-sensitive",
         {true, false},
         File::Written,
         {{"Enabled", no()}, {"NoctisIntegration", yes()}},
         File::Absent,
         {},
         {true, false}},
    };
    for (const ReloadCase& c : cases) {
        SCOPED_TRACE(c.what);
        place(kSettingsPath, c.settingsFile, c.settings);
        place(kNoctisSettingsPath, c.noctisFile, c.noctis);
        // The starting flags matter because missing keys keep them. From {true, false}, a file
        // with only noctisIntegration yes keeps night mode true and turns following on; the
        // outside tweak's "no" then clears night mode, giving {false, true}.
        setFlags(c.before);
        reloadSettings();
        EXPECT_EQ(currentFlags(), c.after);
    }
}

// Both files as other writers leave them, in the encodings the platform's reader takes besides
// plain UTF-8 (the outside tweak's own writer among them): each is read as in UTF-8.
TEST_F(SettingsReload, ReadsBothFilesInEveryEncodingThePlatformReads) {
    // Builds the same kind of dictionary as writePlist, but returns its XML once per encoding so
    // that the exact bytes can be written.
    auto xmlOf = [](Entries entries) {
        auto dictionary = NSMutableDictionary::dictionary();
        for (const auto& [key, value] : entries) dictionary->setObject(value, key);
        return fixtures::inOtherEncodings(foundation::xmlPropertyList(dictionary));
    };
    const auto settings = xmlOf({{"enabled", yes()}, {"noctisIntegration", yes()}});
    const auto darkOn = xmlOf({{"LQDDarkModeEnabled", yes()}});
    const auto darkOff = xmlOf({{"LQDDarkModeEnabled", no()}});
    // One index serves all three lists, which come from the same function and so hold the
    // encodings in the same order.
    for (std::size_t i = 0; i < settings.size(); ++i) {
        SCOPED_TRACE(settings[i].encoding);
        writeText(kSettingsPath, settings[i].bytes);
        writeText(kNoctisSettingsPath, darkOn[i].bytes);
        // Starting from both off, the result {true, true} needs both files: unread settings would
        // leave both flags off, and an unread outside file would clear night mode.
        setFlags({false, false});
        reloadSettings();
        EXPECT_EQ(currentFlags(), (Flags{true, true}));
        writeText(kNoctisSettingsPath, darkOff[i].bytes);
        // The settings file is unchanged, so only the outside tweak's new value can turn night
        // mode off. An unreadable file would give the same result, which is why the "on" check
        // comes first.
        reloadSettings();
        EXPECT_EQ(currentFlags(), (Flags{false, true}));
    }
}

// Follows one cleared night mode through four reloads, first with the settings file and then
// without it, to show where the value can come back from.
TEST_F(SettingsReload, AClearedNightModeReturnsOnlyWithTheNextReload) {
    writePlist(kSettingsPath, {{"enabled", yes()}, {"noctisIntegration", yes()}});
    writePlist(kNoctisSettingsPath, {{"LQDDarkModeEnabled", no()}});
    reloadSettings();
    ASSERT_EQ(currentFlags(), (Flags{false, true}));

    writePlist(kNoctisSettingsPath, {{"LQDDarkModeEnabled", yes()}});  // the outside tweak alone
    EXPECT_EQ(currentFlags(), (Flags{false, true})) << "the outside tweak's file is not observed";
    // This reload reads "enabled" yes again and finds dark mode on, so night mode returns. The
    // stored flag alone could not bring it back.
    reloadSettings();
    EXPECT_EQ(currentFlags(), (Flags{true, true}));

    // With the file gone, following stays true from the last reload, so the outside tweak is still
    // consulted and its "no" clears night mode once more.
    removeFile(kSettingsPath);
    writePlist(kNoctisSettingsPath, {{"LQDDarkModeEnabled", no()}});
    reloadSettings();
    EXPECT_EQ(currentFlags(), (Flags{false, true})) << "step 3 runs without the settings file";
    writePlist(kNoctisSettingsPath, {{"LQDDarkModeEnabled", yes()}});
    // Dark mode is on again, but the kept night mode is already false and there is no "enabled" to
    // read, so it stays false.
    reloadSettings();
    EXPECT_EQ(currentFlags(), (Flags{false, true}))
        << "without the file, nothing switches night mode back on";
}

// The maps' threads read nightMode while the delivery thread reloads: with the outside tweak's
// dark mode off, night mode must not stand even for the moment between reading "enabled" and
// consulting the outside tweak.
TEST_F(SettingsReload, AnAppThreadNeverSeesNightModeThatTheOutsideTweakTakesBack) {
    // With these two files every reload must end with night mode off, so a single true seen by the
    // other thread means that a half-finished result was stored.
    writePlist(kSettingsPath, {{"enabled", yes()}, {"noctisIntegration", yes()}});
    writePlist(kNoctisSettingsPath, {{"LQDDarkModeEnabled", no()}});
    std::atomic<bool> reloading{true};
    // Relaxed counting is enough, since the join below makes the thread's additions visible before
    // the total is read.
    std::atomic<long> sightings{0};
    std::thread mapThread([&] {
        while (reloading.load(std::memory_order_relaxed)) {
            if (nightModeOn()) sightings.fetch_add(1, std::memory_order_relaxed);
        }
    });
    // The files are the same each time; repeating the reload gives the reading thread many chances
    // to look between its steps.
    for (int reload = 0; reload < 2'000; ++reload) reloadSettings();
    reloading.store(false, std::memory_order_relaxed);
    // The thread uses both local atomics by reference, so it has to end before they go out of
    // scope.
    mapThread.join();
    EXPECT_EQ(sightings.load(), 0) << "night mode stood for a moment during a reload";
    // Following was off at the start and can only have come from the settings file, so the zero
    // above was not reached by reloads that read nothing.
    EXPECT_EQ(currentFlags(), (Flags{false, true}));
}

}  // namespace
