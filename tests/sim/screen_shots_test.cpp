// A booted app's screenshots: the PNG is the screen as drawn; an unchanged screen at the same
// scale is neither drawn nor encoded again; a changed one, or another scale, is; and after a
// change the screen is drawn ahead, at the scale last asked for, only for a screen asked for
// within the watched span.
#include <gtest/gtest.h>

#include <chrono>

#include "sim/apps/booted/screen_shots.h"
#include "sim/maps/drawing/map_look.h"

namespace {

using namespace sim::apps;
using namespace std::chrono_literals;
using sim::maps::drawing::MapLook;

MapLook lookOn(const sim::maps::drawing::Rgb& land) {
    sim::maps::drawing::MapColours colours{};
    colours.land = land;
    colours.blocks = land;
    colours.water = {0.2, 0.4, 0.8};
    return sim::maps::drawing::makeLook("test", colours, {}, false);
}
const ScreenContent kDay{
    "com.example.Shots", "Shots", {{"MKMapView", lookOn({0.95, 0.94, 0.9})}}, std::nullopt};
const ScreenContent kNight{
    "com.example.Shots", "Shots", {{"MKMapView", lookOn({0.1, 0.1, 0.15})}}, std::nullopt};
// The tests pass the time in as an argument and never sleep. Only distances from this point
// matter.
const ScreenShots::Clock::time_point kStart{};

TEST(ScreenShots, ThePngIsTheScreenAsDrawnAtItsScale) {
    ScreenShots shots;
    for (int scale : {1, 2}) {
        const ScreenShots::Shot* shot = shots.shot(kNight, scale, kStart);
        ASSERT_NE(shot, nullptr);
        // PNG is lossless, so the decoded pixels can be compared exactly with a fresh drawing.
        const auto decoded = sim::maps::drawing::decodePng(shot->png);
        ASSERT_TRUE(decoded);
        const sim::maps::drawing::MapPicture drawn = drawScreen(kNight, scale);
        EXPECT_EQ(shot->width, drawn.width);
        EXPECT_EQ(shot->height, drawn.height);
        EXPECT_TRUE(decoded->rgba == drawn.rgba) << "scale " << scale;
        EXPECT_DOUBLE_EQ(shot->luminance, sim::maps::drawing::meanLuminance(drawn));
    }
}

TEST(ScreenShots, OnlyAChangedScreenOrScaleIsDrawnAgain) {
    ScreenShots shots;
    // `content` refers to the constants above, which outlive the table.
    struct Step {
        const char* what;
        const ScreenContent& content;
        int scale;
        bool draws;
    };
    const Step steps[] = {
        {"day", kDay, 1, true},
        {"day again", kDay, 1, false},
        {"night", kNight, 1, true},
        {"night at scale 2", kNight, 2, true},
        {"night again", kNight, 2, false},
        {"day", kDay, 2, true},
    };
    for (const Step& step : steps) {
        // drawn() is a running total, so each step looks at its growth: 1 for a new drawing, 0
        // when the kept shot is answered.
        const std::size_t before = shots.drawn();
        ASSERT_NE(shots.shot(step.content, step.scale, kStart), nullptr) << step.what;
        EXPECT_EQ(shots.drawn() - before, step.draws ? 1u : 0u) << step.what;
    }
}

TEST(ScreenShots, ADrawnAheadScreenIsTheNextShotForAWatcherOnly) {
    {
        ScreenShots never;
        // With no earlier shot there is neither a watcher nor a scale to draw at.
        never.drawAhead(kNight, kStart);
        EXPECT_EQ(never.drawn(), 0u) << "no screenshot was ever asked for";
    }
    // The timeline in seconds after kStart: a shot of day at 0, an unchanged screen at 1, a change
    // to night at 2 that is drawn ahead, and the shot at 3 that finds it ready.
    ScreenShots shots;
    ASSERT_NE(shots.shot(kDay, 1, kStart), nullptr);
    shots.drawAhead(kDay, kStart + 1s);
    EXPECT_EQ(shots.drawn(), 1u) << "the screen did not change";

    shots.drawAhead(kNight, kStart + 2s);
    EXPECT_EQ(shots.drawn(), 2u) << "drawn ahead at once";
    // This call also counts as asking, so the watched span now runs from second 3.
    const ScreenShots::Shot* shot = shots.shot(kNight, 1, kStart + 3s);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shots.drawn(), 2u) << "the shot asked for next was drawn already";
    EXPECT_EQ(shot->width, drawScreen(kNight, 1).width) << "at the scale last asked for";

    // One second past the span since the last shot. The screen does change here, from night to
    // day, so the steady count is due to the elapsed time and not to an unchanged screen.
    shots.drawAhead(kDay, kStart + 3s + ScreenShots::kWatchedFor + 1s);
    EXPECT_EQ(shots.drawn(), 2u) << "nobody asked for a screenshot lately";
}

}  // namespace
