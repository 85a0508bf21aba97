// The event log's readers against lines and files put there by someone else: a line nested
// 200,000 deep or longer than the limit is a one-line note (its number and why) in `duskveil
// log`, `log --json` and a follower, never a crash; a FIFO, a device or a link at the log's
// place is refused at once, and no event is ever written through a link. Real processes on a
// fresh temporary root where a command is the reader.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sim/log/event_follower.h"
#include "sim/log/event_log.h"
#include "sim/log/event_text.h"
#include "tests/sim/temp_root.h"
#include "tests/tools/tool_process.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using ::testing::HasSubstr;

// One line laid between two good events, with the text its note must contain.
struct HostileLine {
    const char* what;
    std::string line;
    const char* why;  // none: the line is an event and is kept
};

// The sizes decide which limit is met. 200,000 pairs of brackets make 400,000 bytes, so length is
// the reason given even though the line is nested as well; 30,000 pairs make 60,000 bytes, under
// 65536, so depth is. The last case has 100 brackets inside a string, which are text and must not
// count as nesting.
std::vector<HostileLine> hostileLines() {
    return {
        {"200,000 nested arrays", std::string(200000, '[') + std::string(200000, ']'),
         "longer than 65536 bytes"},
        {"30,000 nested arrays", std::string(30000, '[') + std::string(30000, ']'),
         "nested deeper than 16 levels"},
        {"nested objects",
         [] {
             std::string s;
             // Five bytes a level to open and one to close: 5000 levels take 30,001 bytes with the
             // 1 in the middle, well within the length limit.
             for (int i = 0; i < 5000; ++i) s += "{\"a\":";
             return s + "1" + std::string(5000, '}');
         }(),
         "nested deeper than 16 levels"},
        {"a line past the limit", "{\"event\":\"x\",\"pad\":\"" + std::string(70000, 'p') + "\"}",
         "longer than 65536 bytes"},
        {"brackets inside a string",
         "{\"event\":\"tick\",\"n\":7,\"s\":\"" + std::string(100, '[') + "\"}", nullptr},
    };
}

// Goes around appendEvent to put the bytes in as they are. The temporary stream closes at the end
// of the statement, so the line is in the file before the next append.
void appendRaw(const fs::path& file, const std::string& line) {
    std::ofstream(file, std::ios::app | std::ios::binary) << line << "\n";
}

TEST(HostileLog, ReadersTurnALineTheyCannotTakeIntoANote) {
    sim::testing::TempRoot root;
    const fs::path file = sim::log::eventLogFile();
    for (const HostileLine& hostile : hostileLines()) {
        fs::remove(file);
        ASSERT_TRUE(sim::log::appendEvent("tick", {{"n", 1}}));
        appendRaw(file, hostile.line);
        ASSERT_TRUE(sim::log::appendEvent("tick", {{"n", 2}}));

        std::vector<json> read = sim::log::readEvents(file);
        // The lines are already written, so the follower must start at the beginning to meet them.
        sim::log::EventFollower follower(file, /*fromStart=*/true);
        std::vector<json> followed;
        while (auto event = follower.next(std::chrono::milliseconds(0))) followed.push_back(*event);
        // Both readers must give the same three entries: the hostile line takes one place and
        // costs neither neighbour.
        for (const std::vector<json>* events : {&read, &followed}) {
            ASSERT_EQ(events->size(), 3u) << hostile.what;
            EXPECT_EQ((*events)[0].value("n", 0), 1);
            EXPECT_EQ((*events)[2].value("n", 0), 2);
            const json& middle = (*events)[1];
            if (!hostile.why) {
                EXPECT_EQ(middle.value("n", 0), 7) << hostile.what;
                continue;
            }
            EXPECT_EQ(middle.value("event", ""), sim::log::kind::kUnreadableLine) << hostile.what;
            EXPECT_EQ(middle.value("line", 0), 2) << hostile.what;
            EXPECT_EQ(middle.value("file", ""), "events.log");
            EXPECT_THAT(middle.value("why", ""), HasSubstr(hostile.why)) << hostile.what;
            EXPECT_EQ(sim::log::describeEvent(middle),
                      std::string("line 2 of events.log not shown: ") + middle.value("why", ""));
        }
    }
}

TEST(HostileLog, TheLogCommandShowsTheNoteAndGoesOn) {
    sim::testing::TempRoot root;
    const fs::path file = sim::log::eventLogFile();
    ASSERT_TRUE(sim::log::appendEvent("tick", {{"n", 1}}));
    // The 60,000 byte line, refused for its depth and not its length.
    appendRaw(file, hostileLines()[1].line);
    ASSERT_TRUE(sim::log::appendEvent("tick", {{"n", 2}}));
    tools::testing::ToolResult text = tools::testing::runTool({"log"});
    // An unreadable line is shown in the output and does not make the command fail.
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_THAT(text.out, HasSubstr("line 2 of events.log not shown: nested deeper than 16"));
    tools::testing::ToolResult asJson = tools::testing::runTool({"log", "--json"});
    EXPECT_EQ(asJson.status, 0) << asJson.err;
    std::vector<json> lines;
    std::istringstream out(asJson.out);
    // json::parse throws on anything that is not one whole JSON value, so the note too must be
    // printed as JSON on a single line.
    for (std::string line; std::getline(out, line);) lines.push_back(json::parse(line));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].value("event", ""), "unreadable-line");
    EXPECT_EQ(lines[2].value("n", 0), 2);
}

TEST(HostileLog, WhatIsNoRegularFileAtTheLogsPlaceIsRefused) {
    sim::testing::TempRoot root;
    const fs::path file = sim::log::eventLogFile();
    fs::create_directories(file.parent_path());
    // Beside the root and not in it, named after it so that it goes with this root alone.
    const fs::path outside = root.path().parent_path() / (root.path().filename().string() + ".out");
    struct Case {
        const char* what;
        std::function<void()> lay;
        const char* said;
    };
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "is a FIFO"},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", file); }, "is a link"},
        {"a link out of the root",
         [&] {
             // Made empty, so that any size above 0 later shows that an event was written through
             // the link.
             std::ofstream(outside) << "";
             fs::create_symlink(outside, file);
         },
         "is a link"},
        {"a link in the folders on the way",
         [&] {
             // Here the log's folder itself becomes the link; the last part of the path does not
             // exist at all.
             fs::remove_all(file.parent_path());
             fs::create_directories(outside.string() + ".d");
             fs::create_symlink(outside.string() + ".d", file.parent_path());
         },
         "is a link or passes through one"},
    };
    for (const Case& c : cases) {
        c.lay();
        sim::Status appended = sim::log::appendEvent("tick", {{"n", 1}});
        ASSERT_FALSE(appended) << c.what;
        EXPECT_THAT(appended.error().message, HasSubstr(c.said)) << c.what << ": the reason";
        // Opening a FIFO to read waits for a writer, and /dev/zero never ends. The time limit
        // turns either into a failure.
        tools::testing::ToolResult run =
            tools::testing::runTool({"log"}, "", std::chrono::seconds(20));
        EXPECT_EQ(run.status, 0) << c.what << ": " << run.err;
        EXPECT_THAT(run.out, HasSubstr(c.said)) << c.what;
        // The refusal is a short text; output read from /dev/zero would pass this bound at once.
        EXPECT_LT(run.out.size(), 4096u) << c.what;
        if (fs::exists(outside)) {
            EXPECT_EQ(fs::file_size(outside), 0u) << c.what << " was followed";
        }
        EXPECT_TRUE(!fs::exists(outside.string() + ".d") || fs::is_empty(outside.string() + ".d"))
            << c.what << " was followed";
        // Removes a link itself, not what it leads to. In the last case this path goes through the
        // linked folder and there is nothing to remove.
        fs::remove(file);
        // The linked folder must go before create_directories, or the next round would find the
        // link in place of a real folder.
        if (fs::is_symlink(file.parent_path())) fs::remove(file.parent_path());
        fs::create_directories(file.parent_path());
    }
    // These two lie outside the root, so they are removed here by hand.
    fs::remove(outside);
    fs::remove_all(outside.string() + ".d");
}

}  // namespace
