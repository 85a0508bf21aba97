// Bundle identifiers from outside: one rule, applied wherever an id comes in (commands,
// backboardd's control socket), an installed app with a broken id skipped at boot and
// removable, all with real processes on fresh temporary roots.
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sim/device/bundle_identifier.h"
#include "sim/device/simulated_apps.h"
#include "sim/ipc/socket_address.h"
#include "support/file_descriptor.h"
#include "tests/sim/booted_device.h"

namespace {

using sim::testing::BootedDevice;
using sim::testing::runDuskveil;
using ::testing::HasSubstr;

TEST(BundleIdentifier, OneRule) {
    struct Case {
        std::string id;
        const char* why;  // none for an id the rule takes
    };
    const Case cases[] = {
        {"com.apple.Maps", nullptr},
        {"com.example.tweet-bot2", nullptr},
        {"A", nullptr},
        {"trailing.", nullptr},
        {std::string(sim::kLongestBundleIdentifier, 'a'), nullptr},
        {"", "it is empty"},
        {std::string(sim::kLongestBundleIdentifier + 1, 'a'), "longer than 200 bytes"},
        {".hidden", "starts with '.'"},
        {"com..example", "holds \"..\""},
        {"../../x", "starts with '.'"},
        {"a/../../x", "holds \"..\""},
        {"com/example", "only letters, digits"},
        {"nothing\nterminate com.apple.Maps", "only letters, digits"},
        {"com.example.a b", "only letters, digits"},
        {"com.example_x", "only letters, digits"},
        {"com.example+x", "only letters, digits"},
        {std::string("com.example\0x", 13), "only letters, digits"},
        {"com.\xc3\xa9xample", "only letters, digits"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sim::isBundleIdentifier(c.id), c.why == nullptr) << c.id;
        sim::Status checked = sim::checkBundleIdentifier(c.id);
        EXPECT_EQ(checked.ok(), c.why == nullptr) << c.id;
        if (c.why) {
            EXPECT_THAT(checked.error().message, HasSubstr(c.why)) << c.id;
            EXPECT_EQ(checked.error().message.find('\n'), std::string::npos);
        }
    }
}

// The pid backboardd reports for an app; 0 when it is not running.
pid_t runningPid(const BootedDevice& device, const std::string& bundleId) {
    nlohmann::json apps = device.json({"apps", "--json"});
    for (const nlohmann::json& app : apps)
        if (app.value("bundleId", "") == bundleId && app["pid"].is_number())
            return app["pid"].get<pid_t>();
    return 0;
}

// Everything backboardd answers to `request`, sent in one write on a connection of its own.
std::string askControlSocketRaw(const std::string& request) {
    support::Result<sim::ipc::SocketFolder> folder =
        sim::ipc::openSocketFolder(sim::ipc::socketFolder(), false);
    if (!folder) return "no socket folder";
    support::FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address = folder->addressOf(sim::ipc::kBackboarddSocketName);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address),
                  sim::ipc::socketAddressLength(address)) != 0)
        return "cannot connect";
    if (!support::writeAll(fd.get(), request)) return "cannot write";
    ::shutdown(fd.get(), SHUT_WR);
    std::string answer;
    char chunk[4096];
    for (ssize_t n; (n = ::read(fd.get(), chunk, sizeof chunk)) > 0;)
        answer.append(chunk, static_cast<std::size_t>(n));
    return answer;
}

TEST(BundleIdentifier, NoIdSmugglesARequestIntoBackboardd) {
    BootedDevice device({"com.apple.Maps"});
    ASSERT_EQ(device.bootRun().code, 0) << device.bootRun().output;
    const pid_t maps = runningPid(device, "com.apple.Maps");
    ASSERT_GT(maps, 0);

    struct Case {
        std::vector<std::string> arguments;
        const char* said;
    };
    const std::string smuggled = "nothing\nterminate com.apple.Maps";
    const Case cases[] = {
        {{"app", "launch", smuggled}, "is not a bundle identifier"},
        {{"app", "terminate", smuggled}, "is not a bundle identifier"},
        {{"app", "send", "../../x", "status"}, "is not a bundle identifier"},
        {{"app", "state", "com.apple.Maps\nx"}, "is not a bundle identifier"},
        {{"screenshot", "a b", "x.png"}, "is not a bundle identifier"},
    };
    for (const Case& c : cases) {
        sim::testing::CommandRun run = device.run(c.arguments);
        EXPECT_EQ(run.code, 2) << c.arguments[1] << ": " << run.output;
        EXPECT_THAT(run.output, HasSubstr(c.said)) << c.arguments[1];
    }
    // Straight to the socket: a request is one line, and a refused id is refused.
    EXPECT_THAT(askControlSocketRaw("terminate nothing\nterminate com.apple.Maps\n"),
                HasSubstr("a request is one line"));
    EXPECT_THAT(askControlSocketRaw("launch ../../x\n"), HasSubstr("is not a bundle identifier"));
    EXPECT_EQ(runningPid(device, "com.apple.Maps"), maps) << "Maps was terminated";
    // One line alone is still served.
    EXPECT_THAT(askControlSocketRaw("apps\n"), HasSubstr("\"ok\":true"));
}

TEST(BundleIdentifier, InstallAppTakesOnlyAnIdTheRuleTakes) {
    sim::testing::TempRoot root;
    for (const std::string& id : {std::string("a\nb"), std::string("../../x"), std::string(".x")}) {
        sim::testing::CommandRun run = runDuskveil(
            {"device", "install-app", "Tweetbot", "--scheme", "tweetbot", "--bundle-id", id});
        EXPECT_EQ(run.code, 2) << id << ": " << run.output;
        EXPECT_THAT(run.output, HasSubstr("is not a bundle identifier"));
        EXPECT_FALSE(std::filesystem::exists(root.host("/Applications/Tweetbot.app"))) << id;
    }
    // The default id of a scheme with '+' is one the rule takes.
    sim::testing::CommandRun run =
        runDuskveil({"device", "install-app", "Plus", "--scheme", "a+b"});
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_TRUE(sim::findInstalledApp("com.example.a-b"));
}

// An app whose Info.plist was written by hand with a broken id: boot goes on without it and
// names it; remove-app, given the id exactly, takes it away.
TEST(BundleIdentifier, ABrokenInstalledIdIsSkippedAtBootAndRemovable) {
    sim::testing::TempRoot root;
    for (const sim::SimulatedApp& app : sim::installedApps()) {
        if (app.bundleId != "com.apple.Maps")
            std::filesystem::remove_all(root.host(app.devicePath()));
    }
    const std::string broken = "../../x\nterminate";
    sim::SimulatedApp hostile{"Hostile", broken, {"hostile"}, {}};
    ASSERT_TRUE(sim::installApp(hostile));
    {
        sim::testing::CommandRun boot = runDuskveil({"device", "boot"});
        EXPECT_EQ(boot.code, 0) << boot.output;
        EXPECT_THAT(boot.output, HasSubstr("skipping /Applications/Hostile.app"));
        EXPECT_THAT(boot.output, HasSubstr("com.apple.Maps"));
        sim::testing::shutDownRoot(root.path());
    }
    EXPECT_NE(runDuskveil({"device", "remove-app", "../../x"}).code, 0);
    EXPECT_TRUE(std::filesystem::exists(root.host("/Applications/Hostile.app")));
    sim::testing::CommandRun removed = runDuskveil({"device", "remove-app", broken});
    EXPECT_EQ(removed.code, 0) << removed.output;
    EXPECT_THAT(removed.output, HasSubstr("removed /Applications/Hostile.app"));
    EXPECT_FALSE(std::filesystem::exists(root.host("/Applications/Hostile.app")));
    EXPECT_TRUE(std::filesystem::exists(root.host("/Applications/Maps.app")));
}

}  // namespace
