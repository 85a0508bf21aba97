// `duskveil device install-app` and `duskveil device noctis` as a user runs them, and what the
// rest of the device makes of their results.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "sim/device/child_process.h"
#include "sim/device/noctis_preferences.h"
#include "tests/sim/temp_root.h"

namespace {

using namespace std::chrono_literals;

struct CommandRun {
    int status;
    std::string output;
};

CommandRun duskveil(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "duskveil");
    sim::SpawnOptions options;
    options.pipeStdout = true;
    sim::ChildProcess process = sim::ChildProcess::spawn(DUSKVEIL_BINARY, arguments, options);
    std::string output;
    while (auto line = process.readLine(10s)) output += *line + "\n";
    sim::ExitStatus end = process.wait();
    return {end.signal == 0 ? end.code : -1, output};
}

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

    EXPECT_EQ(duskveil({"device", "install-app", "Bad/Name", "--scheme", "bad"}).status, 1);
    EXPECT_EQ(duskveil({"device", "install-app", "Tweetings", "--scheme", "2tweet"}).status, 1);
}

TEST(DeviceCommand, NoctisWritesAndRemovesTheOutsideTweaksFile) {
    sim::testing::TempRoot root;
    auto darkMode = [] {
        auto file = NSDictionary::dictionaryWithContentsOfFile(sim::kNoctisPreferencesPath);
        auto* value =
            file ? objc::cast<NSNumber>(file->objectForKey(sim::kNoctisDarkModeKey)) : nullptr;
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
    EXPECT_NE(duskveil({"device", "noctis", "maybe"}).status, 0);
    EXPECT_EQ(darkMode(), "absent");
}

}  // namespace
