// `duskveil record` on a booted device with real processes: a toggle made during a recording
// shows as the day screen, then the dark one; an unchanged screen is stored once; --all puts
// every running app side by side; Ctrl-C keeps what was recorded; wrong input is one line.
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sim/maps/picture_file.h"
#include "sim/recording/animated_webp.h"
#include "tests/fixtures/required.h"
#include "tests/sim/booted_device.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using sim::maps::drawing::MapPicture;
using sim::recording::DecodedAnimation;
using sim::testing::BootedDevice;
using ::testing::HasSubstr;
using tools::testing::readWhole;

// A recording running as a process of its own, its streams in files beside the recording.
class RecordingProcess {
  public:
    RecordingProcess(const std::filesystem::path& folder, std::vector<std::string> arguments)
        : out_(folder / "record.out"), err_(folder / "record.err") {
        sim::SpawnOptions options;
        options.standardOutput = sim::stream::File{out_};
        options.standardError = sim::stream::File{err_};
        arguments.insert(arguments.begin(), {"duskveil", "record"});
        process_.emplace(testing_support::required(
            sim::ChildProcess::spawn(DUSKVEIL_TOOL_PATH, arguments, options)));
    }
    // Waits until the recorder says it is recording (its first frames are in).
    bool started() const {
        for (auto deadline = std::chrono::steady_clock::now() + 20s;
             std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(10ms)) {
            if (readWhole(err_).find("recording ") != std::string::npos) return true;
            if (process_->reaped()) return false;
        }
        return false;
    }
    bool running() { return !process_->poll(); }
    void interrupt() { process_->signal(SIGINT); }
    std::optional<sim::ExitStatus> end() { return process_->waitFor(60s); }
    std::string out() const { return readWhole(out_); }
    std::string err() const { return readWhole(err_); }

  private:
    std::filesystem::path out_, err_;
    std::optional<sim::ChildProcess> process_;
};

DecodedAnimation decodeFile(const std::filesystem::path& file) {
    const std::string bytes = readWhole(file);
    auto decoded = sim::recording::decodeAnimation({bytes.begin(), bytes.end()});
    if (!decoded) ADD_FAILURE() << file << ": " << decoded.error().message;
    return decoded ? std::move(*decoded) : DecodedAnimation{};
}

MapPicture screenshot(const BootedDevice& device, const std::string& bundleId,
                      const std::string& scale = "1") {
    const std::filesystem::path file = device.root().path() / (bundleId + ".png");
    EXPECT_EQ(device.run({"screenshot", bundleId, file.string(), "--scale", scale}).code, 0);
    return sim::maps::readPng(file.string()).value_or(MapPicture{});
}

// Whether `part` lies in `whole` with its top left corner at (left, top), pixel for pixel.
bool liesAt(const MapPicture& whole, const MapPicture& part, std::size_t left, std::size_t top) {
    if (part.width == 0 || left + part.width > whole.width || top + part.height > whole.height)
        return false;
    for (std::size_t y = 0; y < part.height; ++y)
        if (std::memcmp(whole.pixel(left, top + y), part.pixel(0, y), part.width * 4) != 0)
            return false;
    return true;
}

std::string lookOf(const BootedDevice& device, const std::string& bundleId) {
    for (const json& app : device.json({"apps", "--json"}))
        if (app.value("bundleId", "") == bundleId && !app["maps"].empty())
            return app["maps"][0].value("look", "");
    return "";
}

TEST(Record, ANightModeSwitchedOnMeanwhileShowsAsTheDayScreenTurningDark) {
    BootedDevice device({"com.apple.Maps"}, {"com.apple.Maps"});
    ASSERT_EQ(device.bootRun().code, 0) << device.bootRun().output;
    const MapPicture day = screenshot(device, "com.apple.Maps");
    const std::filesystem::path file = device.root().path() / "maps.webp";

    // Long enough for any machine: Ctrl-C ends it once the app shows night, and the recorder
    // takes the screen once more as it stops.
    RecordingProcess recording(device.root().path(),
                               {"com.apple.Maps", file.string(), "--seconds", "120"});
    ASSERT_TRUE(recording.started()) << recording.err();
    ASSERT_EQ(device.run({"settings", "set", "enabled", "true"}).code, 0);
    for (auto deadline = std::chrono::steady_clock::now() + 30s;
         lookOf(device, "com.apple.Maps") != "night" &&
         std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(lookOf(device, "com.apple.Maps"), "night");
    ASSERT_TRUE(recording.running()) << recording.err();
    recording.interrupt();
    std::optional<sim::ExitStatus> ended = recording.end();
    ASSERT_TRUE(ended && ended->succeeded()) << recording.err();
    const MapPicture night = screenshot(device, "com.apple.Maps");
    ASSERT_NE(day.rgba, night.rgba);

    // Two pictures, each stored once: the day screen from the start, the dark one to the end.
    const DecodedAnimation animation = decodeFile(file);
    ASSERT_EQ(animation.frames.size(), 2u) << recording.out();
    EXPECT_EQ(animation.width, day.width);
    EXPECT_EQ(animation.height, day.height);
    EXPECT_TRUE(animation.frames[0].picture.rgba == day.rgba) << "the first frame is not the day";
    EXPECT_TRUE(animation.frames[1].picture.rgba == night.rgba) << "the last frame is not dark";
    EXPECT_EQ(animation.frames[0].startMs, 0);
    EXPECT_GT(animation.frames[1].startMs, 0);
    EXPECT_GT(animation.frames[1].endMs, animation.frames[1].startMs);
    EXPECT_LT(animation.frames[1].endMs, 120000);
    EXPECT_THAT(recording.out(), HasSubstr("at 10 fps asked of 1 app, 2 encoded"));
}

TEST(Record, AppsStandSideBySideAndUnchangedScreensAreStoredOnce) {
    BootedDevice device({"com.apple.Maps", "com.apple.mobilemail"});
    ASSERT_EQ(device.bootRun().code, 0) << device.bootRun().output;
    std::vector<std::string> running;  // in the order the device lists them
    for (const json& app : device.json({"apps", "--json"}))
        if (app["pid"].is_number()) running.push_back(app["bundleId"]);
    ASSERT_EQ(running.size(), 2u);
    const MapPicture left = screenshot(device, running[0]);
    const MapPicture right = screenshot(device, running[1]);

    const std::filesystem::path all = device.root().path() / "all.webp";
    sim::testing::CommandRun made =
        device.run({"record", "--all", all.string(), "--seconds", "0.5", "--fps", "20"});
    ASSERT_EQ(made.code, 0) << made.output;
    EXPECT_THAT(made.output, HasSubstr("10 frames at 20 fps asked of 2 apps, 1 encoded"));
    const DecodedAnimation both = decodeFile(all);
    // Nothing changed: one picture (libwebp writes an animation of one frame as a still image).
    ASSERT_EQ(both.frames.size(), 1u);
    // Cells as large as the larger screen, 8 pixels apart and from the edges.
    const std::size_t cellWidth = std::max(left.width, right.width);
    const std::size_t cellHeight = std::max(left.height, right.height);
    EXPECT_EQ(both.width, 8 + 2 * (cellWidth + 8));
    EXPECT_EQ(both.height, 8 + cellHeight + 8);
    EXPECT_TRUE(liesAt(both.frames[0].picture, left, 8, 8)) << running[0] << " is not on the left";
    EXPECT_TRUE(liesAt(both.frames[0].picture, right, 8 + cellWidth + 8, 8))
        << running[1] << " is not on the right";

    // At scale 2 the recording is the screen as the app draws it at scale 2.
    const std::filesystem::path scaled = device.root().path() / "scaled.webp";
    ASSERT_EQ(
        device
            .run({"record", "com.apple.Maps", scaled.string(), "--seconds", "0.2", "--scale", "2"})
            .code,
        0);
    const DecodedAnimation twice = decodeFile(scaled);
    ASSERT_EQ(twice.frames.size(), 1u);
    const MapPicture atOne = screenshot(device, "com.apple.Maps");
    const MapPicture atTwo = screenshot(device, "com.apple.Maps", "2");
    EXPECT_EQ(twice.width, atOne.width * 2);
    EXPECT_EQ(twice.height, atOne.height * 2);
    EXPECT_TRUE(twice.frames[0].picture.rgba == atTwo.rgba) << "not the screen at scale 2";

    // Ctrl-C ends a long recording early and keeps what it recorded.
    const std::filesystem::path stopped = device.root().path() / "stopped.webp";
    RecordingProcess longOne(device.root().path(),
                             {"com.apple.mobilemail", stopped.string(), "--seconds", "60"});
    ASSERT_TRUE(longOne.started()) << longOne.err();
    longOne.interrupt();
    std::optional<sim::ExitStatus> ended = longOne.end();
    ASSERT_TRUE(ended && ended->succeeded()) << longOne.err();
    std::size_t asked = 0;
    EXPECT_EQ(std::sscanf(longOne.out().c_str(), "%*s %*s x %*s %zu frames", &asked), 1)
        << longOne.out();
    EXPECT_GE(asked, 1u);
    EXPECT_LT(asked, 300u) << "60 s at 10 fps asks 600 frames; Ctrl-C came within the first";
    const DecodedAnimation kept = decodeFile(stopped);
    ASSERT_EQ(kept.frames.size(), 1u);
    EXPECT_TRUE(kept.frames[0].picture.rgba == screenshot(device, "com.apple.mobilemail").rgba);
}

TEST(Record, WrongInputIsOneLineAndAnExitStatus) {
    BootedDevice device({"com.apple.Maps"});
    ASSERT_EQ(device.bootRun().code, 0) << device.bootRun().output;
    const std::string out = (device.root().path() / "out.webp").string();
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string says;
    } cases[] = {
        {{"com.example.Nothing", out}, 1, "no installed app has bundle identifier"},
        {{"../com.apple.Maps", out}, 2, "is not a bundle identifier"},
        {{"com.apple.mobilesafari", out}, 1, "com.apple.mobilesafari is not running"},
        {{"com.apple.Maps", out, "--fps", "0"}, 2, "--fps must be a whole number from 1 to 60"},
        {{"com.apple.Maps", out, "--fps", "61"}, 2, "--fps must be a whole number"},
        {{"com.apple.Maps", out, "--fps", "ten"}, 2, "--fps"},
        {{"com.apple.Maps", out, "--seconds", "0"}, 2, "--seconds must be more than 0"},
        {{"com.apple.Maps", out, "--seconds", "nan"}, 2, "--seconds"},
        {{"com.apple.Maps", out, "--seconds", "0.01"}, 2, "at least one frame"},
        {{"com.apple.Maps", out, "--scale", "4"}, 2, "--scale must be 1, 2 or 3"},
        {{"--all", "com.apple.Maps", out}, 2, "give only OUT.webp"},
        {{out}, 2, "give BUNDLE_ID and OUT.webp"},
        {{"com.apple.Maps", device.root().path().string()}, 1, "cannot write"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"record"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        tools::testing::ToolResult run = tools::testing::runTool(arguments);
        EXPECT_EQ(run.status, c.status) << arguments[1] << ": " << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.says)) << arguments[1];
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(std::filesystem::exists(out)) << arguments[1];
    }

    device.shutDown();
    tools::testing::ToolResult notBooted =
        tools::testing::runTool({"record", "com.apple.Maps", out});
    EXPECT_EQ(notBooted.status, 1);
    EXPECT_EQ(notBooted.err, "duskveil: the device is not booted (run `duskveil device boot`)\n");
    tools::testing::ToolResult noneToRecord = tools::testing::runTool({"record", "--all", out});
    EXPECT_EQ(noneToRecord.status, 1);
    EXPECT_THAT(noneToRecord.err, HasSubstr("not booted"));
}

}  // namespace
