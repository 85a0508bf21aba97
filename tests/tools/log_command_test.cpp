// `duskveil log` as a user reads it, as real processes on a fresh device: the newest N events,
// events since a time, and the device's system log, where the lines the utility library logs
// go instead of the terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "sim/log/event_log.h"
#include "tests/sim/temp_root.h"
#include "tests/tools/tool_process.h"

namespace {

namespace fs = std::filesystem;
using tools::testing::runTool;

// Counts newline characters, so a last line without one is not counted: "a\nb" gives 1 and empty
// text gives 0.
std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Each test gets its own TempRoot, so the lines one test logs never enter the counts of another.
class LogCommand : public ::testing::Test {
  protected:
    // Takes the arguments by value because the device's root goes in front of the command word,
    // and the caller's list must stay as it was.
    tools::testing::ToolResult duskveil(std::vector<std::string> args) {
        args.insert(args.begin(), {"--root", root.path().string()});
        return runTool(args);
    }
    fs::path events() const { return root.host(sim::log::kEventLogPath); }
    sim::testing::TempRoot root;
};

TEST_F(LogCommand, TheNewestEventsAndThoseSinceATime) {
    // An ofstream does not make folders: without this one the open would fail and the two old
    // events would be lost silently.
    fs::create_directories(events().parent_path());
    {
        // The inner block closes the stream, which flushes both old events to the file before the
        // third is appended, so the file order is first, second, third.
        std::ofstream log(events(), std::ios::app);
        log << R"({"time":"2020-01-01T00:00:00.000Z","event":"respring","detail":"first"})"
               "\n"
            << R"({"time":"2020-01-01T00:00:01.000Z","event":"respring","detail":"second"})"
               "\n";
    }
    // The third event is written by this test process, not by a child given --root, so the process
    // itself has to be pointed at the same device. It gets the present time, which is why "--since
    // 1h" finds it alone.
    device::setRoot(root.path());
    ASSERT_TRUE(sim::log::appendEvent(sim::log::kind::kRespring, {{"detail", "third"}}));

    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> shown;
    };
    // The typed time 00:00:00.500 falls between first (.000) and second (01.000), leaving second
    // and third. With "-n 1" as well, the newest of those two remains. A count above the number of
    // events, such as 5, shows all three.
    const std::vector<Case> cases = {
        {{"log"}, {"first", "second", "third"}},
        {{"log", "-n", "2"}, {"second", "third"}},
        {{"log", "-n2"}, {"second", "third"}},
        {{"log", "--last", "5"}, {"first", "second", "third"}},
        {{"log", "--since", "1h"}, {"third"}},
        {{"log", "--since", "2020-01-01T00:00:00.500Z"}, {"second", "third"}},
        {{"log", "--since", "2020-01-01T00:00:00.500Z", "-n", "1"}, {"third"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const auto result = duskveil(c.args);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(lineCount(result.out), c.shown.size()) << result.out;
        // Each search starts where the last detail was found, so a detail printed too early is
        // missed. Once one is missing, the position is npos and the later searches fail too.
        std::size_t at = 0;
        for (const std::string& detail : c.shown) {
            at = result.out.find("respring: " + detail, at);
            EXPECT_NE(at, std::string::npos) << detail << " in order\n" << result.out;
        }
    }
    // Refusals of the command line itself end with status 2 and one line: a count of zero, a count
    // or time that does not parse, and --follow together with -n.
    for (const auto& wrong :
         std::vector<std::vector<std::string>>{{"log", "-n", "0"},
                                               {"log", "-n", "x"},
                                               {"log", "--since", "soon"},
                                               {"log", "--follow", "-n", "3"}}) {
        SCOPED_TRACE(::testing::PrintToString(wrong));
        const auto result = duskveil(wrong);
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_EQ(lineCount(result.err), 1u) << result.err;
    }
}

// A white picture: the light test logs a line for every pixel it looks at.
std::string whitePicture(const tools::testing::TempFolder& folder, int side) {
    const std::string file = (folder.path() / "white.png").string();
    // A side of 4 gives "4x4", and at scale 1 that is 16 pixels, which the line counts below rely
    // on.
    const std::string size = std::to_string(side) + "x" + std::to_string(side);
    // An EXPECT, because the fatal ASSERT macros can only be used in functions that return void.
    EXPECT_EQ(
        runTool({"image", "swatch", "--color", "#FFFFFF", "--size", size, "--scale", "1", file})
            .status,
        0);
    return file;
}

TEST_F(LogCommand, TheLibrarysLinesGoToTheSystemLogAndToTheTerminalOnlyWhenAsked) {
    tools::testing::TempFolder pictures;
    const std::string white = whitePicture(pictures, 4);

    const auto quiet = duskveil({"image", "is-light", white, "--scale", "1"});
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "") << "nothing logged on the terminal";
    const auto system = duskveil({"log", "--system"});
    // One line for each of the 4 x 4 pixels, and none from other commands.
    EXPECT_EQ(lineCount(system.out), 16u) << system.out;
    EXPECT_NE(system.out.find("duskveil["), std::string::npos) << system.out;
    EXPECT_NE(system.out.find("red: 1.000000 green: 1.000000, blue:1.000000"), std::string::npos)
        << system.out;
    EXPECT_EQ(duskveil({"log"}).out.find("red:"), std::string::npos) << "not among the events";

    // With --log the lines are copied, not redirected: 16 reach stderr and the system log still
    // grows by 16, from 16 to 32.
    const auto told = duskveil({"image", "is-light", white, "--scale", "1", "--log"});
    EXPECT_EQ(lineCount(told.err), 16u) << told.err;
    EXPECT_EQ(lineCount(duskveil({"log", "--system"}).out), 32u);

    // Without a device there is no system log: the lines go nowhere, or to stderr when asked.
    tools::testing::TempFolder empty;
    const auto none = runTool({"--root", empty.path().string(), "image", "is-light", white});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.err, "");
    EXPECT_TRUE(fs::is_empty(empty.path())) << "no device made for a log";
}

TEST_F(LogCommand, TheSystemLogIsBounded) {
    tools::testing::TempFolder pictures;
    // The picture has to log more than the limit in a single run, here about 6,400 x 130 = 832,000
    // bytes. If the limit is raised beyond that, nothing is moved aside and the check for the
    // previous file fails.
    const std::string white = whitePicture(pictures, 80);  // 6,400 lines of about 130 bytes
    ASSERT_EQ(duskveil({"image", "is-light", white, "--scale", "1"}).status, 0);
    const fs::path log = root.host(sim::log::kSystemLogPath);
    ASSERT_TRUE(fs::exists(log));
    ASSERT_TRUE(fs::exists(sim::log::previousEventLogFile(log))) << "moved aside at the limit";
    // The limit holds for each file by itself, so the current and the previous log together may
    // take up to twice as much.
    EXPECT_LE(fs::file_size(log), sim::log::kSystemLogLimit);
    EXPECT_LE(fs::file_size(sim::log::previousEventLogFile(log)), sim::log::kSystemLogLimit);
}

}  // namespace
