/*
 * Pins down the text protocol of simulated apps by feeding single lines to `parseCommand` and
 * looking at what comes back. One table pairs lines with the exact command value they must
 * produce; the other pairs bad lines with a fragment of the error they must cause. Each test walks
 * its own table in a loop and reports a bad row without stopping, so one run shows every row that
 * broke. The rows share no state and nothing is started or sent, so they can be added or reordered
 * freely.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/apps/protocol/command_parser.h"

namespace {

using namespace sim::apps;

// A row of the accepting table. The expected value is compared whole, so the wrong kind of command
// fails just as a wrong field does.
struct Accepted {
    // Given without a line feed; a carriage return at the end is tolerated, as the third row
    // shows.
    std::string line;
    Command expected;
};

// Beyond the plain forms, the rows fix the edges. Blanks and tabs around words do not count, and
// numbers arrive as doubles, so `2.5e3` must equal 2500.0. A screenshot without a scale gets 2;
// the row with a quoted path leaves that field to the struct's own default, so the default and the
// parser must agree. Frame generations reach 18446744073709551615, the largest unsigned 64-bit
// value; the refusing table holds the number one above it.
TEST(CommandParser, AcceptsEveryCommandForm) {
    // In the raw-string row the line holds a backslash and a letter for each escape, while the
    // expected text holds the real newline, tab and carriage return. String arguments are spelled
    // `std::string(...)` so that the row names the string form outright instead of relying on a
    // conversion from a character pointer.
    const std::vector<Accepted> cases = {
        {"new MKMapView", NewCommand{"MKMapView"}},
        {"  new\tGMSMapView  ", NewCommand{"GMSMapView"}},
        {"new MKMapView\r", NewCommand{"MKMapView"}},
        {"send v1 layoutSubviews", SendCommand{"v1", "layoutSubviews", std::nullopt}},
        {"send v12 _setShowsNightMode: YES", SendCommand{"v12", "_setShowsNightMode:", true}},
        {"send v1 _setShowsNightMode: NO", SendCommand{"v1", "_setShowsNightMode:", false}},
        {"send v1 setMapStyle: nil", SendCommand{"v1", "setMapStyle:", NilArgument{}}},
        {"send v1 setMapScheme: \"hsi.day\"",
         SendCommand{"v1", "setMapScheme:", std::string("hsi.day")}},
        {"send v1 setMapScheme: \"\"", SendCommand{"v1", "setMapScheme:", std::string()}},
        {R"(send v1 setTitle: "a \"b\" \\ c\n\t\r")",
         SendCommand{"v1", "setTitle:", std::string("a \"b\" \\ c\n\t\r")}},
        {"send v1 setTitle: \"caf\xc3\xa9 \xf0\x9f\x97\xba\"",
         SendCommand{"v1", "setTitle:", std::string("caf\xc3\xa9 \xf0\x9f\x97\xba")}},
        {"send v1 setZoom: 12", SendCommand{"v1", "setZoom:", 12.0}},
        {"send v1 setZoom: -0.5", SendCommand{"v1", "setZoom:", -0.5}},
        {"send v1 setZoom: 2.5e3", SendCommand{"v1", "setZoom:", 2500.0}},
        {"send v1 setZoom: 0", SendCommand{"v1", "setZoom:", 0.0}},
        {"send v2 setFilters: v3", SendCommand{"v2", "setFilters:", ObjectReference{"v3"}}},
        {"state v3", StateCommand{"v3"}},
        {"hooked MKMapView _setShowsNightMode:", HookedCommand{"MKMapView", "_setShowsNightMode:"}},
        {"hooked GMSMapStyle styleWithJSONString:error:",
         HookedCommand{"GMSMapStyle", "styleWithJSONString:error:"}},
        {"snapshot v1 /tmp/out/maps-day.png", SnapshotCommand{"v1", "/tmp/out/maps-day.png"}},
        {"snapshot v1 \"/tmp/my pictures/day.png\"",
         SnapshotCommand{"v1", "/tmp/my pictures/day.png"}},
        {"status", StatusCommand{}},
        {"screenshot /tmp/screen.png", ScreenshotCommand{"/tmp/screen.png", 2}},
        {"screenshot /tmp/screen.png 1", ScreenshotCommand{"/tmp/screen.png", 1}},
        {"screenshot /tmp/screen.png 3", ScreenshotCommand{"/tmp/screen.png", 3}},
        {"screenshot \"/tmp/my pictures/screen.png\"",
         ScreenshotCommand{"/tmp/my pictures/screen.png"}},
        {"frame 0 1", FrameCommand{0, 1}},
        {"frame 41 3", FrameCommand{41, 3}},
        {"frame 18446744073709551615 2", FrameCommand{18446744073709551615ull, 2}},
        {"openurl \"mailto:help@example.com?subject=a%20b&body=\"",
         OpenUrlCommand{"mailto:help@example.com?subject=a%20b&body="}},
        {"openurl \"https://example.com/a \\\"b\\\"\"",
         OpenUrlCommand{"https://example.com/a \"b\""}},
        {"quit", QuitCommand{}},
    };
    for (const auto& c : cases) {
        ParseResult result = parseCommand(c.line);
        // An `ASSERT_` here would end the test at the first bad row; recording the failure and
        // going on keeps the later rows checked, and `*result` is reached only when there is a
        // value.
        if (!result) {
            ADD_FAILURE() << c.line << ": " << result.error().message;
            continue;
        }
        EXPECT_EQ(*result, c.expected) << c.line;
    }
}

// A row of the refusing table: the part need only occur somewhere in the message, so the wording
// around it may change without touching the row.
struct Refused {
    std::string line;
    std::string messagePart;  // the error names what is wrong
};

// Quoting matters: a bare URL, a quoted scale and a quoted class name are all refused, though a
// file name may come either way. Malformed and too large are told apart as well: `01` is no
// argument at all, while `1e999` has the form of a number but does not fit a double.
TEST(CommandParser, RefusesBadLinesWithAReason) {
    // The row with a NUL passes its length, 14 (6 + 1 + 7 bytes), because a plain literal would
    // end at the NUL and leave just `new MK`, with no control character to refuse. The last row is
    // one byte over `kMaxLineLength`, the shortest line that is too long.
    const std::vector<Refused> cases = {
        {"", "empty"},
        {"   \t ", "empty"},
        {"fly v1", "unknown command"},
        {"NEW MKMapView", "unknown command"},
        {"\"new\" MKMapView", "unknown command"},
        {"new", "usage: new CLASS"},
        {"new MKMapView extra", "usage: new CLASS"},
        {"new 9Lives", "not a class name"},
        {"new MK-MapView", "not a class name"},
        {"new \"MKMapView\"", "not a class name"},
        {"send v1", "usage: send"},
        {"send 1 layoutSubviews", "not an object id"},
        {"send v0 layoutSubviews", "not an object id"},
        {"send v01 layoutSubviews", "not an object id"},
        {"send vx layoutSubviews", "not an object id"},
        {"send v123456789012345678901 layoutSubviews", "not an object id"},
        {"send v1 layout::Subviews", "not a selector"},
        {"send v1 :x", "not a selector"},
        {"send v1 layoutSubviews YES", "takes no argument"},
        {"send v1 _setShowsNightMode:", "takes an argument"},
        {"send v1 a:b", "must end in ':'"},
        {"send v1 styleWithJSONString:error: nil", "more than one argument"},
        {"send v1 setZoom: yes", "none of YES, NO, nil"},
        {"send v1 setZoom: Nil", "none of YES, NO, nil"},
        {"send v1 setZoom: 1.", "none of YES, NO, nil"},
        {"send v1 setZoom: .5", "none of YES, NO, nil"},
        {"send v1 setZoom: 01", "none of YES, NO, nil"},
        {"send v1 setZoom: +1", "none of YES, NO, nil"},
        {"send v1 setZoom: 0x10", "none of YES, NO, nil"},
        {"send v1 setFilters: v0", "none of YES, NO, nil"},
        {"send v1 setFilters: \"v3\"x", "followed by a space"},
        {"send v1 setZoom: inf", "none of YES, NO, nil"},
        {"send v1 setZoom: 1e999", "out of range"},
        {"send v1 setTitle: \"open", "not closed"},
        {"send v1 setTitle: \"ends in backslash\\", "not closed"},
        {"send v1 setTitle: \"bad \\q escape\"", "unknown escape"},
        {"send v1 setTitle: \"raw\ttab\"", "control character inside a string"},
        {"send v1 setTitle: \"glued\"tail", "followed by a space"},
        {"send v1 setTitle: \"\xc3\x28\"", "not valid UTF-8"},
        {"send v1 setTitle: \"\xe0\x80\xaf\"", "not valid UTF-8"},      // overlong '/'
        {"send v1 setTitle: \"\xed\xa0\x80\"", "not valid UTF-8"},      // a surrogate
        {"send v1 setTitle: \"\xf4\x90\x80\x80\"", "not valid UTF-8"},  // past U+10FFFF
        {"send v1 setTitle: \"a\" \"b\"", "usage: send"},
        {"status v1", "usage: status"},
        {"screenshot", "usage: screenshot FILE.png"},
        {"screenshot a.png b.png", "usage: screenshot FILE.png"},
        {"screenshot a.png 4", "the scale is 1, 2 or 3"},
        {"screenshot a.png 0", "the scale is 1, 2 or 3"},
        {"screenshot a.png \"2\"", "the scale is 1, 2 or 3"},
        {"screenshot a.png 2 x", "usage: screenshot FILE.png"},
        {"screenshot \"\"", "file name is empty"},
        {"frame", "usage: frame SINCE SCALE"},
        {"frame 0", "usage: frame SINCE SCALE"},
        {"frame 0 1 2", "usage: frame SINCE SCALE"},
        {"frame -1 1", "not a frame generation"},
        {"frame 1.5 1", "not a frame generation"},
        {"frame 18446744073709551616 1", "not a frame generation"},
        {"frame \"3\" 1", "not a frame generation"},
        {"frame 0 0", "not a scale"},
        {"frame 0 4", "not a scale"},
        {"frame 0 +2", "not a scale"},
        {"frame 0 2x", "not a scale"},
        {"openurl", "usage: openurl"},
        {"openurl https://example.com", "must be a \"string\""},
        {"openurl \"\"", "URL is empty"},
        {"openurl \"a:\" \"b:\"", "usage: openurl"},
        {"state", "usage: state ID"},
        {"state v1 v2", "usage: state ID"},
        {"hooked MKMapView", "usage: hooked"},
        {"hooked MKMapView 3d", "not a selector"},
        {"hooked MKMapView layoutSubviews extra", "usage: hooked"},
        {"snapshot v1", "usage: snapshot"},
        {"snapshot v1 \"\"", "file name is empty"},
        {"snapshot v1 /tmp/\xff.png", "not valid UTF-8"},
        {"quit now", "usage: quit"},
        {std::string("new MK\0MapView", 14), "control character"},
        {"new MKMapView\x7f", "control character"},
        {std::string(kMaxLineLength + 1, 'x'), "too long"},
    };
    for (const auto& c : cases) {
        ParseResult result = parseCommand(c.line);
        // A line wrongly accepted has no error to inspect, so the row is reported and left before
        // `error()` is called.
        if (result) {
            ADD_FAILURE() << "accepted: " << c.line;
            continue;
        }
        // Whatever is wrong with the line, the kind must be `Usage`, so a caller can tell a bad
        // line by its kind without reading the message.
        EXPECT_EQ(result.error().kind, sim::Error::Kind::Usage) << c.line;
        // On a mismatch the full message is printed beside the line, which shows when a row was
        // refused for another reason than the one it is meant to cover.
        EXPECT_NE(result.error().message.find(c.messagePart), std::string::npos)
            << c.line << " -> " << result.error().message;
    }
}

}  // namespace
