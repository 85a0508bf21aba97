// Bad files where every app looks at start and at every change: the settings file and the
// outside tweak's file garbled, empty, of the wrong shape, huge or nested past what libplist
// survives. An app that starts on one stays inert; a running app keeps its values; none dies.
// (The readers' own answers for these files are tested with the property lists.)
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/fixtures/delivery_thread.h"
#include "tests/hardening/app_fleet.h"
#include "tests/platform/foundation/deep_plists.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One way to spoil a file. The label goes into the failure trace, and the writer takes the path,
// so the same cases serve the settings file and the outside tweak's file.
struct BadFile {
    const char* what;
    std::function<void(const fs::path&)> write;
};

// The temporary stream closes at the end of the statement, so the bytes are written out before the
// caller starts an app or posts a change. Truncating drops what the previous case left, including
// the 64 MiB file.
void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

const std::vector<BadFile>& badFiles() {
    static const std::vector<BadFile> files = {
        {"garbage",
         [](const fs::path& f) { writeBytes(f, std::string("\x13\x37\xde\xad garbage", 13)); }},
        {"empty", [](const fs::path& f) { writeBytes(f, ""); }},
        {"an array at the top",
         [](const fs::path& f) {
             // The key sits in a dictionary one level down, so a reader that looked past the
             // top-level array would find the tweak enabled.
             writeBytes(f, "<plist><array><dict><key>enabled</key><true/></dict></array></plist>");
         }},
        {"64 MiB",
         [](const fs::path& f) {
             writeBytes(f, "<plist><dict><key>enabled</key><true/></dict></plist>");
             // Grows the short, well-formed list to 67,108,864 bytes; the added part reads as
             // zeros. This must follow the write, which truncates.
             fs::resize_file(f, std::uintmax_t{64} << 20);
         }},
        {"a binary list nested 120,000 deep",
         [](const fs::path& f) { writeBytes(f, deepBinaryPlist(120'000)); }},
        {"an XML list nested 200,000 deep",
         [](const fs::path& f) { writeBytes(f, deepXmlPlist(200'000, true)); }},
    };
    return files;
}

class BadInput : public ::testing::Test {
  protected:
    // Declared first because the two paths below are initialised from it.
    sim::testing::TempRoot root;
    fs::path settings = root.host(std::string(duskveil::kSettingsPath));
    fs::path noctis = root.host(std::string(duskveil::kNoctisSettingsPath));

    void SetUp() override { hardening::installApp(root); }
};

TEST_F(BadInput, AnAppStartingOnABadSettingsFileStaysInert) {
    for (const BadFile& bad : badFiles()) {
        SCOPED_TRACE(bad.what);
        // The file must be in place before the next line, since constructing the app starts its
        // process. Each case gets a new app.
        bad.write(settings);
        hardening::App app;
        // The loader still reports one library put in, so the inert answers below do not come from
        // the library being absent.
        ASSERT_EQ(app.started(), "ready 1");
        EXPECT_EQ(app.ask("replaced MKMapView layoutSubviews"), "no");
        EXPECT_EQ(app.night(), "off");
        EXPECT_TRUE(app.running());
    }
}

TEST_F(BadInput, ARunningAppKeepsItsValuesWhenTheFileTurnsBad) {
    // The good file is written once and not restored between cases, so each later "on" has also
    // outlasted the earlier bad reloads.
    hardening::writeSettings(true);
    hardening::App app;
    ASSERT_EQ(app.started(), "ready 1");
    ASSERT_EQ(app.night(), "on");
    for (const BadFile& bad : badFiles()) {
        SCOPED_TRACE(bad.what);
        bad.write(settings);
        // Taken before the post, so that the wake-up it causes cannot be missed. Polling for the
        // answer would prove nothing here, as "on" is expected both before and after the reload.
        const auto delivery = testing_support::DeliveryThread::waitingIn(app.pid());
        ASSERT_TRUE(delivery) << "the app's delivery thread waits for the post";
        hardening::postSettingsChanged();
        // The reload has run once the thread that ran it waits again; then look.
        ASSERT_TRUE(delivery->wokeAndWaitsAgain());
        EXPECT_EQ(app.night(), "on");
        EXPECT_TRUE(app.running());
    }
}

TEST_F(BadInput, ABadOutsideTweakFileCountsAsDarkModeOff) {
    auto follow = NSMutableDictionary::dictionary();
    follow->setObject(NSNumber::numberWithBool(true), "enabled");
    follow->setObject(NSNumber::numberWithBool(true), "noctisIntegration");
    follow->setObject(NSNumber::numberWithBool(true), hardening::perAppKey());
    ASSERT_TRUE(follow->writeToFile(duskveil::kSettingsPath, true));
    auto dark = NSMutableDictionary::dictionary();
    dark->setObject(NSNumber::numberWithBool(true), "LQDDarkModeEnabled");
    ASSERT_TRUE(dark->writeToFile(duskveil::kNoctisSettingsPath, true));
    hardening::App app;
    ASSERT_EQ(app.started(), "ready 1");
    ASSERT_EQ(app.night(), "on");
    for (const BadFile& bad : badFiles()) {
        SCOPED_TRACE(bad.what);
        // Puts the good file back each round and waits for "on"; otherwise the "off" left by the
        // previous case would pass for this one's result.
        ASSERT_TRUE(dark->writeToFile(duskveil::kNoctisSettingsPath, true));
        hardening::postSettingsChanged();
        for (auto end = Clock::now() + 10s; app.night() != "on" && Clock::now() < end;)
            std::this_thread::sleep_for(10ms);
        ASSERT_EQ(app.night(), "on");
        bad.write(noctis);
        hardening::postSettingsChanged();
        // The answer has to change here, so polling is enough. The loop may also end at its
        // deadline, which leaves the verdict to the check after it.
        for (auto end = Clock::now() + 10s; app.night() != "off" && Clock::now() < end;)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(app.night(), "off");
        EXPECT_TRUE(app.running());
    }
}

}  // namespace
