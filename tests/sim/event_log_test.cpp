// The device's event log: bounded by moving the file aside, read oldest first, followed across
// the moves by several followers at once.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/log/event_follower.h"
#include "sim/log/event_log.h"
#include "sim/log/event_text.h"
#include "tests/sim/temp_root.h"

namespace {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

// An event without an "n" counts as -1 instead of being dropped, so one comparison with range()
// catches lost, extra and reordered events alike.
std::vector<int> sequenceOf(const std::vector<json>& events) {
    std::vector<int> numbers;
    for (const json& e : events) numbers.push_back(e.value("n", -1));
    return numbers;
}

// Half open: range(0, 3) is 0, 1, 2, and from == to gives an empty list.
std::vector<int> range(int from, int to) {
    std::vector<int> numbers;
    for (int n = from; n < to; ++n) numbers.push_back(n);
    return numbers;
}

TEST(EventLog, StaysWithinTwoLimitsAndKeepsTheNewestLast) {
    sim::testing::TempRoot root;
    const std::filesystem::path file = root.path() / "logs" / "events.log";
    constexpr std::uintmax_t kLimit = 2000;
    for (int n = 0; n < 200; ++n) {
        ASSERT_TRUE(sim::log::appendEventTo(file, kLimit, "tick", {{"n", n}}));
        // Checked after each append, so the limit must hold right after a move aside as well, not
        // just at the end.
        ASSERT_LE(std::filesystem::file_size(file), kLimit);
    }
    // file_size throws when the file is missing, so this also requires that at least one move
    // aside took place.
    EXPECT_LE(std::filesystem::file_size(sim::log::previousEventLogFile(file)), kLimit);
    std::vector<int> kept = sequenceOf(sim::log::readEvents(file));
    // With nothing kept, range(200, 200) would be empty too and the comparison below would pass.
    ASSERT_FALSE(kept.empty());
    // A contiguous run that ends with the last event: nothing newer lost, nothing reordered.
    EXPECT_EQ(kept, range(200 - static_cast<int>(kept.size()), 200));
    EXPECT_GT(kept.size(), 20u);  // more than the current file alone holds
}

TEST(EventLog, ATornLineIsSkippedAndTheEventsAroundItKept) {
    sim::testing::TempRoot root;
    const std::filesystem::path file = root.path() / "events.log";
    EXPECT_TRUE(sim::log::appendEventTo(file, 1 << 20, "tick", {{"n", 1}}).ok());
    {
        // The inner block closes the stream, so the fragment is in the file before the next
        // append.
        std::ofstream out(file, std::ios::app);
        // The string and the object are left open, so the line is no JSON. Its newline lets the
        // next event start on a line of its own.
        out << "{\"time\":\"2026-12-18T\n";  // a writer killed mid-line
    }
    EXPECT_TRUE(sim::log::appendEventTo(file, 1 << 20, "tick", {{"n", 2}}).ok());
    // The torn line leaves no trace at all: a note in its place would show up here as -1 between 1
    // and 2.
    EXPECT_EQ(sequenceOf(sim::log::readEvents(file)), (std::vector<int>{1, 2}));
}

TEST(EventLog, EveryEventKindReadsAsOneLineOfText) {
    struct Case {
        json event;
        std::string text;
    };
    // The text keeps the time of day and drops the date and the Z. A kind the describer has no
    // wording for falls back to its remaining members as JSON, in the order they were inserted,
    // which the ordered json type preserves.
    const std::vector<Case> cases = {
        {{{"time", "2026-12-18T21:40:05.123Z"},
          {"event", "app-started"},
          {"app", "com.apple.Maps"},
          {"pid", 12}},
         "21:40:05.123 com.apple.Maps[12] started"},
        {{{"time", "2026-12-18T21:40:05.123Z"},
          {"event", "app-ended"},
          {"app", "a.b"},
          {"pid", 3},
          {"status", "ended by signal 11 (Segmentation fault)"}},
         "21:40:05.123 a.b[3] ended: ended by signal 11 (Segmentation fault)"},
        {{{"time", "2026-12-18T21:40:05.123Z"},
          {"event", "settings-reloaded"},
          {"app", "a.b"},
          {"pid", 3},
          {"nightMode", true}},
         "21:40:05.123 a.b[3] reloaded its settings: night mode on"},
        {{{"time", "2026-12-18T21:40:05.123Z"},
          {"event", "look-changed"},
          {"app", "a.b"},
          {"pid", 3},
          {"id", "v1"},
          {"class", "MKMapView"},
          {"from", "day"},
          {"to", "night"}},
         "21:40:05.123 a.b[3] MKMapView v1: day -> night"},
        {{{"time", "2026-12-18T21:40:05.123Z"},
          {"event", "url-opened"},
          {"app", "a.b"},
          {"pid", 3},
          {"url", "mailto:x@y"},
          {"by", "Settings"}},
         "21:40:05.123 Settings opened mailto:x@y in a.b[3]"},
        {{{"time", "2026-12-18T21:40:05.123Z"},
          {"event", "duskveil"},
          {"app", "a.b"},
          {"pid", 3},
          {"state", "inert"}},
         "21:40:05.123 Duskveil inert in a.b[3]"},
        {{{"time", "2026-12-18T21:40:05.123Z"}, {"event", "something-new"}, {"x", 1}},
         R"(21:40:05.123 {"event":"something-new","x":1})"},
    };
    for (const Case& c : cases) EXPECT_EQ(sim::log::describeEvent(c.event), c.text);
}

TEST(EventLog, FollowersSeeEveryNewEventOnceAndInOrderAcrossMovesAside) {
    sim::testing::TempRoot root;
    const std::filesystem::path file = root.path() / "events.log";
    constexpr std::uintmax_t kLimit = 2000;  // about twenty events: a move every twenty
    EXPECT_TRUE(sim::log::appendEventTo(file, kLimit, "old", {{"n", -1}})
                    .ok());  // before the followers: not theirs
    // Both start at the current end of the log. Were the old event delivered, its -1 would come
    // first in the seen list and fail the comparison.
    sim::log::EventFollower first(file);
    sim::log::EventFollower second(file);
    constexpr int kEvents = 120;
    // Written half a generation at a time, each batch read by both followers before the next
    // is written: every move aside is crossed, and no follower falls behind by two (which
    // loses events by design) however slowly this machine runs the test.
    constexpr int kBatch = 10;
    std::vector<int> seenFirst, seenSecond;
    // Reads until the list holds count events in total. The 10 s deadline turns a lost event into
    // a failed comparison below instead of an endless loop.
    const auto readUpTo = [](sim::log::EventFollower& follower, std::vector<int>& seen,
                             std::size_t count) {
        for (auto deadline = std::chrono::steady_clock::now() + 10s;
             seen.size() < count && std::chrono::steady_clock::now() < deadline;) {
            // An empty answer just means that nothing came within 50 ms, so the loop asks again.
            // The default -2 keeps an event without "n" distinct from the old event's -1.
            if (auto e = follower.next(50ms)) seen.push_back(e->value("n", -2));
        }
    };
    for (int start = 0; start < kEvents; start += kBatch) {
        for (int n = start; n < start + kBatch; ++n)
            EXPECT_TRUE(sim::log::appendEventTo(file, kLimit, "tick", {{"n", n}}).ok());
        // A running total, because the seen lists are never cleared: the batch starting at 10 is
        // read once each list holds 20.
        const auto written = static_cast<std::size_t>(start + kBatch);
        readUpTo(first, seenFirst, written);
        readUpTo(second, seenSecond, written);
    }
    EXPECT_EQ(seenFirst, range(0, kEvents));
    EXPECT_EQ(seenSecond, range(0, kEvents));
}

TEST(EventLog, AFollowerOfARootWithoutALogWaitsForItsFirstEvent) {
    sim::testing::TempRoot root;
    const std::filesystem::path file = root.path() / "later" / "events.log";
    // Neither the file nor its folder exists yet, and the follower has to accept that.
    sim::log::EventFollower follower(file);
    EXPECT_FALSE(follower.next(20ms));
    EXPECT_TRUE(sim::log::appendEventTo(file, 1 << 20, "first", {{"n", 1}}).ok());
    // The event is the first line of a file made after the follower, so it counts as new although
    // the follower was not asked to read from the start.
    std::optional<json> event = follower.next(2s);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->value("event", ""), "first");
}

}  // namespace
