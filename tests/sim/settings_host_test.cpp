// The Settings host on a laid-out device: the real plug-in, loaded from its bundle, driven by
// message; and the `duskveil settings` command as a separate process.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "injector/settings_store.h"
#include "platform/corefoundation/CFNotificationCenter.h"
#include "platform/device/device_root.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/uikit/UIApplication.h"
#include "sim/device/child_process.h"
#include "sim/device/device_layout.h"
#include "sim/settings/settings_host.h"
#include "tests/fixtures/required.h"
#include "tests/sim/temp_root.h"
#include "tests/tools/tool_process.h"

namespace {

// Both paths are paths on the device. The Foundation calls take them as they are, while
// std::filesystem and std::ofstream need them passed through host() first.
constexpr char kSettingsFile[] =
    "/var/mobile/Library/Preferences/com.kestrane.duskveilsettings.plist";
constexpr char kRootList[] = "/Library/PreferenceBundles/duskveilsettings.bundle/Root.plist";

class SettingsHost : public ::testing::Test {
  protected:
    // The mapped path is dereferenced at once, so `path` must be one that hostPath can map.
    std::filesystem::path host(std::string_view path) const { return *device::hostPath(path); }

    // The answer points into `rows`, so the vector must outlive its use; null means no row has the
    // key.
    const sim::SettingsRow* rowWithKey(const std::vector<sim::SettingsRow>& rows,
                                       const std::string& key) {
        for (const auto& row : rows) {
            if (row.key == key) return &row;
        }
        return nullptr;
    }

    // Runs `duskveil ARGS --root ROOT`; answers its exit status and fills `output` with what it
    // wrote to stdout, then to stderr.
    int runCommand(std::vector<std::string> args, std::string& output) const {
        // The root goes last, after the command's own arguments, and makes the child process work
        // on this test's device.
        args.insert(args.end(), {"--root", root_.path().string()});
        const tools::testing::ToolResult result = tools::testing::runTool(args);
        output = result.out + result.err;
        return result.status;
    }

    // Googletest makes a new fixture object for every test, so each one has a root_ of its own.
    sim::testing::TempRoot root_;
};

TEST_F(SettingsHost, ShowsTheRootPageOfTheLoadedPlugIn) {
    sim::Result<sim::SettingsPage> opened = sim::openSettingsEntry();
    ASSERT_TRUE(opened) << opened.error().message;
    // A reference into `opened`, which must stay alive while the page is used.
    const sim::SettingsPage& page = *opened;
    EXPECT_EQ(page.title(), "Duskveil");
    EXPECT_STREQ(class_getName(page.controller()->isa()), "DVRootListController");
    EXPECT_TRUE(page.controller()->isViewLoaded());
    // Kept in a local because `enabled` points into it.
    auto rows = page.rows().value();
    const sim::SettingsRow* enabled = rowWithKey(rows, "enabled");
    ASSERT_TRUE(enabled);
    EXPECT_EQ(enabled->cell, "PSSwitchCell");
    EXPECT_EQ(enabled->value, "off") << "the row's default, as no file exists";
    // Showing the page reads defaults without storing them, so opening Settings must not create
    // the file.
    EXPECT_FALSE(std::filesystem::exists(host(kSettingsFile)));
}

TEST_F(SettingsHost, SettingASwitchStoresItThroughThePage) {
    sim::SettingsPage page = sim::openSettingsEntry().value();
    // One plain key and one per-app key. The count of 2 below shows that only switches that were
    // set are stored and that the defaults of the other rows are not written along.
    EXPECT_TRUE(page.setSwitch("enabled", true));
    EXPECT_TRUE(page.setSwitch("Settings-com.apple.Maps", true));
    auto file = NSDictionary::dictionaryWithContentsOfFile(kSettingsFile);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->count(), 2u);
    EXPECT_TRUE(objc::isEqual(file->objectForKey("enabled"), NSNumber::numberWithBool(true)));
    // The rows are read again from the same page, which must show the stored value and not the one
    // it opened with.
    EXPECT_EQ(rowWithKey(page.rows().value(), "enabled")->value, "on");
    const sim::Status missing = page.setSwitch("no-such-key", true);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "no switch with key \"no-such-key\" on Duskveil");
}

TEST_F(SettingsHost, TappingRunsButtonsAndProductRows) {
    std::vector<std::string> opened;
    // The observer is shared by the whole process and holds a reference to `opened`. It has to be
    // cleared before that vector goes out of scope, or a later URL would be written to a dead
    // object.
    UIApplication::setOpenedURLObserver([&](const std::string& url) { opened.push_back(url); });
    sim::SettingsPage root = sim::openSettingsEntry().value();
    EXPECT_TRUE(root.tap("Email Support"));
    sim::SettingsPage tweaks = root.linkedPage("my_tweaks").value();
    EXPECT_STREQ(class_getName(tweaks.controller()->isa()), "MyTweaksController");
    EXPECT_EQ(tweaks.title(), "My Tweaks");
    EXPECT_TRUE(tweaks.tap("Lumen Dock"));
    UIApplication::setOpenedURLObserver(nullptr);
    // One URL for each of the two taps, in the order they were made.
    ASSERT_EQ(opened.size(), 2u);
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(opened[0].rfind("mailto:", 0), 0u);
    EXPECT_NE(opened[1].find("/package/com.kestrane.lumendock"), std::string::npos) << opened[1];
    EXPECT_FALSE(root.tap("Night mode")) << "a group has no action";
    // An unknown page is answered as an error that repeats the name asked for.
    const sim::Result<sim::SettingsPage> nowhere = root.linkedPage("nowhere");
    ASSERT_FALSE(nowhere);
    EXPECT_NE(nowhere.error().message.find("no page \"nowhere\""), std::string::npos);
}

TEST_F(SettingsHost, AMalformedRootListIsAClearErrorNotACrash) {
    // `error` is only a part of the expected message, which may have more text around it.
    struct Case {
        std::string content;
        std::string error;
    };
    // Each case gets one stage further: a file that is no property list, a dictionary whose
    // "items" is a string, and an array whose first row has an unknown cell. The last error names
    // the row by its index, counted from 0.
    const Case cases[] = {
        {"garbage", "Root.plist: is not a property-list dictionary"},
        {"<?xml version=\"1.0\"?><plist "
         "version=\"1.0\"><dict><key>items</key><string>x</string></dict></plist>",
         "has no \"items\" array"},
        {"<?xml version=\"1.0\"?><plist "
         "version=\"1.0\"><dict><key>items</key><array><dict><key>cell</key>"
         "<string>PSBogusCell</string></dict></array></dict></plist>",
         "items[0]: cell \"PSBogusCell\""},
    };
    for (const Case& c : cases) {
        // The stream is a temporary and closes at the end of this statement, so the content is on
        // disk before the page is opened.
        std::ofstream(host(kRootList), std::ios::trunc) << c.content;
        const sim::Result<sim::SettingsPage> opened = sim::openSettingsEntry();
        // A success has no error to read, so the case is reported here and the loop goes on to the
        // others.
        if (opened) {
            ADD_FAILURE() << "no error for " << c.content;
            continue;
        }
        EXPECT_NE(opened.error().message.find(c.error), std::string::npos)
            << opened.error().message;
    }
    // Root.plist still holds the last malformed list, yet the error expected now is the missing
    // entry: the entry is looked for before the list it leads to.
    std::filesystem::remove(host("/Library/PreferenceLoader/Preferences/duskveilsettings.plist"));
    const sim::Result<sim::SettingsPage> noEntry = sim::openSettingsEntry();
    ASSERT_FALSE(noEntry);
    EXPECT_NE(noEntry.error().message.find("no Settings entry"), std::string::npos);
}

TEST_F(SettingsHost, TheCommandShowsSetsAndTaps) {
    std::string output;
    ASSERT_EQ(runCommand({"settings", "show"}, output), 0) << output;
    EXPECT_NE(output.find("[PSSwitchCell] Enabled = off  (key enabled)"), std::string::npos)
        << output;
    EXPECT_NE(output.find("[PSButtonCell] Respring  (action respring)"), std::string::npos)
        << output;

    // "true" is accepted as a value and answered as "on". Each command is a new process, so the
    // `show` that follows can know the change only from what was stored on the device. It finds
    // the row by its label, "Follow Noctis", where `set` uses the key.
    ASSERT_EQ(runCommand({"settings", "set", "noctisIntegration", "true"}, output), 0) << output;
    EXPECT_EQ(output, "noctisIntegration = on\n");
    ASSERT_EQ(runCommand({"settings", "show"}, output), 0) << output;
    EXPECT_NE(output.find("Follow Noctis = on"), std::string::npos) << output;

    // --page taps a row on a linked page instead of the root page.
    ASSERT_EQ(runCommand({"settings", "tap", "Quiet Hours", "--page", "my_tweaks"}, output), 0)
        << output;
    EXPECT_NE(output.find("opened "), std::string::npos) << output;
    EXPECT_NE(output.find("com.kestrane.quiethours"), std::string::npos) << output;

    // The exit status tells the two kinds of error apart: 2 for a value that cannot be understood,
    // 1 for a well-formed command that fails, such as a tap on a row that does not exist.
    EXPECT_EQ(runCommand({"settings", "set", "enabled", "maybe"}, output), 2) << "a usage error";
    EXPECT_NE(output.find("on or off"), std::string::npos) << output;
    EXPECT_EQ(runCommand({"settings", "tap", "Nothing"}, output), 1);
    EXPECT_NE(output.find("no row \"Nothing\""), std::string::npos) << output;

    // A broken page also ends with status 1, and its message names both the tool and the file.
    std::ofstream(host(kRootList), std::ios::trunc) << "garbage";
    EXPECT_EQ(runCommand({"settings", "show"}, output), 1);
    EXPECT_NE(output.find("duskveil: "), std::string::npos) << output;
    EXPECT_NE(output.find("Root.plist"), std::string::npos) << output;
}

// The device has one Settings app: the actions of a dozen `duskveil settings set` processes
// started at once, each on a key of its own, run one after another, so every change is in the
// file. The page gains three switch rows of the per-app kind, so that twelve keys race.
TEST_F(SettingsHost, RacingSettingsProcessesEachKeepTheirChange) {
    auto list = NSMutableDictionary::dictionaryWithContentsOfFile(kRootList);
    ASSERT_TRUE(list);
    auto* items = objc::cast<NSArray>(list->objectForKey("items"));
    ASSERT_TRUE(items);
    std::vector<std::string> keys;
    // Every item is kept, switch or not, so the list written back has the old rows in their old
    // order with the new ones at the end.
    std::vector<objc::Ref<objc::Object>> rows;
    objc::Ref<NSDictionary> perAppRow;
    for (const auto& item : items->objects()) {
        rows.push_back(item);
        auto* row = objc::cast<NSDictionary>(item.get());
        auto* cell = row ? objc::cast<NSString>(row->objectForKey("cell")) : nullptr;
        auto* key = row ? objc::cast<NSString>(row->objectForKey("key")) : nullptr;
        // Any row without a string key and a PSSwitchCell cell is passed over here, but it is
        // already in `rows`.
        if (!cell || cell->utf8() != "PSSwitchCell" || !key) continue;
        keys.push_back(key->utf8());
        if (key->utf8().starts_with(duskveil::kPerAppKeyPrefix))
            perAppRow = objc::Ref<NSDictionary>::retain(row);
    }
    ASSERT_TRUE(perAppRow);
    // Fills up to twelve keys, whatever number the page began with: nine switches give race1,
    // race2 and race3. Each new row is a copy of a per-app row with only its key and label
    // replaced, so it keeps the other fields that such a row has.
    for (int extra = 1; keys.size() < 12; ++extra) {
        auto row = NSMutableDictionary::dictionaryWithDictionary(perAppRow);
        const std::string key =
            std::string(duskveil::kPerAppKeyPrefix) + "com.example.race" + std::to_string(extra);
        row->setObject(NSString::string(key), "key");
        row->setObject(NSString::string("Race " + std::to_string(extra)), "label");
        rows.push_back(row);
        keys.push_back(key);
    }
    // `rows` is moved from here and must not be used again.
    list->setObject(NSArray::arrayWithObjects(std::move(rows)), "items");
    // The list has to be on disk before the first process starts, as each one looks up its key on
    // the page it loads.
    ASSERT_TRUE(list->writeToFile(kRootList, true));

    sim::SpawnOptions quiet;
    quiet.standardOutput = sim::stream::Discard{};
    std::vector<sim::ChildProcess> settings;
    // All the processes are started before any is waited for. Waiting inside this loop would run
    // them one by one, and no two would compete for the file.
    for (const std::string& key : keys) {
        settings.push_back(testing_support::required(sim::ChildProcess::spawn(
            DUSKVEIL_TOOL_PATH,
            {"duskveil", "settings", "set", key, "true", "--root", root_.path().string()}, quiet)));
    }
    // The file is read only after every process has ended, so no change is still on its way.
    for (auto& process : settings) EXPECT_TRUE(process.wait().succeeded());
    auto file = NSDictionary::dictionaryWithContentsOfFile(kSettingsFile);
    ASSERT_TRUE(file);
    for (const std::string& key : keys) {
        // The pointer is null when the key is absent or not a number, and the check below reports
        // either as a lost change.
        auto* value = objc::cast<NSNumber>(file->objectForKey(key));
        EXPECT_TRUE(value && value->boolValue()) << key << " lost";
    }
    // With every key found above, an equal count also rules out keys that nobody set.
    EXPECT_EQ(file->count(), keys.size());
}

// The road of one change: the Settings app, a process of its own, stores the value and posts;
// an observer in this process, as an app's injector would be, receives the notification and
// then finds the new value in the file.
std::atomic<int> changes{0};
// Only counts the calls. It is a plain function with a global counter because the notification
// centre takes a C function pointer, which cannot carry captures. The counter is atomic as the
// call may come on another thread, and relaxed order is enough because no other data is handed
// over through it.
void changed(CFNotificationCenterRef, void*, CFStringRef, const void*, CFDictionaryRef) {
    changes.fetch_add(1, std::memory_order_relaxed);
}

TEST_F(SettingsHost, AChangeInTheSettingsProcessReachesAnObserverInAnother) {
    // Registered before the command runs: a Darwin notification is not kept for observers that
    // arrive later.
    CFNotificationCenterAddObserver(
        CFNotificationCenterGetDarwinNotifyCenter(), nullptr, changed,
        NSString::string("com.kestrane.duskveilsettings/settingschanged"), nullptr,
        CFNotificationSuspensionBehaviorDeliverImmediately);
    changes = 0;
    std::string output;
    ASSERT_EQ(runCommand({"settings", "set", "enabled", "true"}, output), 0) << output;
    // The notification may arrive after the command has ended, so the count is polled every 5 ms
    // for at most 5 seconds. If nothing comes, the count stays 0 and the check after the loop
    // fails instead of the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (changes.load() < 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(changes.load(), 1);
    // The notification carries no value, so an observer learns the new setting by reading the
    // file.
    auto file = NSDictionary::dictionaryWithContentsOfFile(kSettingsFile);
    ASSERT_TRUE(file);
    EXPECT_TRUE(objc::isEqual(file->objectForKey("enabled"), NSNumber::numberWithBool(true)));
}

}  // namespace

namespace {

// The platform's load is silent, as on the device; the Settings host says what the loader said.
TEST_F(SettingsHost, AnExecutableTheLoaderRefusesIsNamedWithTheLoadersReason) {
    // The host path is kept because the loader's message is expected to contain it.
    const auto executable =
        host("/Library/PreferenceBundles/duskveilsettings.bundle/duskveilsettings");
    // The bundle and its lists stay intact; only the executable's content is replaced, so the
    // failure comes from loading it.
    std::ofstream(executable, std::ios::trunc) << "not a shared object";
    const sim::Result<sim::SettingsPage> opened = sim::openSettingsEntry();
    ASSERT_FALSE(opened);
    const std::string& message = opened.error().message;
    EXPECT_NE(message.find("its executable cannot be loaded ("), std::string::npos) << message;
    // The path followed by a colon is how the loader's own text begins, which shows that its
    // reason was passed on and not replaced by a general one.
    EXPECT_NE(message.find(executable.string() + ": "), std::string::npos) << message;
}

}  // namespace
