// A booted app's frames: the same screen keeps its generation and sends no pixels to a reader
// that holds it; a changed screen gets a new generation; pixels are the screen as drawn.
#include <gtest/gtest.h>

#include "sim/apps/booted/screen_frames.h"
#include "sim/apps/protocol/frame_pixels.h"
#include "sim/maps/drawing/map_look.h"

namespace {

using namespace sim::apps;
using sim::maps::drawing::MapLook;
using sim::maps::drawing::MapPicture;

// A look whose ground is `land`, every other colour the same.
MapLook lookOn(const sim::maps::drawing::Rgb& land, bool inverted = false) {
    // The braces zero the colours that are not set here, so two looks differ only in their ground
    // and in whether they are inverted.
    sim::maps::drawing::MapColours colours{};
    colours.land = land;
    colours.blocks = land;
    colours.water = {0.2, 0.4, 0.8};
    return sim::maps::drawing::makeLook("test", colours, {}, inverted);
}
const MapLook kDay = lookOn({0.95, 0.94, 0.9});
const MapLook kNight = lookOn({0.1, 0.1, 0.15});

ScreenItem mapIn(const MapLook& look) {
    return {"MKMapView", look};
}
constexpr const char* kTown = "com.example.Frames";

// Turns an answer back into a picture. The answer must contain "rgba", so this is for answers to a
// reader that did not hold the frame. Four bytes a pixel give the decoded size: a 390 by 844
// screen is 1,316,640 bytes.
MapPicture picturesOf(const nlohmann::ordered_json& answer) {
    MapPicture picture;
    picture.width = answer["width"];
    picture.height = answer["height"];
    picture.rgba =
        decodeFramePixels(answer["rgba"].get<std::string>(), picture.width * picture.height * 4)
            .value();
    return picture;
}

TEST(ScreenFrames, AnUnchangedScreenKeepsItsGenerationAndSendsNoPixels) {
    ScreenFrames frames;
    const std::vector<ScreenItem> day{mapIn(kDay)};
    // The second argument is the generation the reader holds. 0 stands for a reader with nothing,
    // which is why the generation given out must be greater than 0.
    const auto first = frames.frame({kTown, "Frames", day, std::nullopt}, 0, 1);
    ASSERT_TRUE(first.contains("rgba"));
    const unsigned long long generation = first["generation"];
    EXPECT_GT(generation, 0u);

    // The content is built anew for this call, so what counts as the same screen is what it shows
    // and not which object describes it.
    const auto again = frames.frame({kTown, "Frames", day, std::nullopt}, generation, 1);
    EXPECT_EQ(again["generation"], generation);
    EXPECT_FALSE(again.contains("rgba"));
    // A reader that holds nothing, or an older frame, gets the pixels of the same generation.
    const auto fresh = frames.frame({kTown, "Frames", day, std::nullopt}, 0, 1);
    EXPECT_EQ(fresh["generation"], generation);
    EXPECT_EQ(picturesOf(fresh).rgba, picturesOf(first).rgba);
    // The pixels are the screen as a screenshot draws it.
    EXPECT_EQ(picturesOf(first).rgba, drawScreen({kTown, "Frames", day, std::nullopt}, 1).rgba);
}

TEST(ScreenFrames, EveryChangeOfWhatTheScreenShowsIsANewGeneration) {
    ScreenFrames frames;
    const std::vector<ScreenItem> day{mapIn(kDay)};
    const std::vector<ScreenItem> night{mapIn(kNight)};
    const std::vector<ScreenItem> invertedDay{{"MKMapView", lookOn({0.95, 0.94, 0.9}, true)}};
    // One reader walks through the steps in order, and `changes` is relative to the step before.
    // The order therefore matters: "day again" is unchanged only because "day" was the last screen
    // sent. A step added in between changes what the next one must expect.
    struct Step {
        const char* what;
        std::vector<ScreenItem> items;
        std::optional<std::string> page;
        unsigned scale;
        bool changes;
    } steps[] = {
        {"day", day, std::nullopt, 1, true},
        {"day again", day, std::nullopt, 1, false},
        {"night", night, std::nullopt, 1, true},
        {"inverted day", invertedDay, std::nullopt, 1, true},
        {"day at scale 2", day, std::nullopt, 2, true},
        {"day at scale 2 again", day, std::nullopt, 2, false},
        {"no maps, no URL", {}, std::nullopt, 1, true},
        {"no maps, a URL", {}, std::string("https://example.com/"), 1, true},
        {"no maps, the same URL", {}, std::string("https://example.com/"), 1, false},
    };
    // Starting at 0 makes the first step a change, as any real generation is above 0.
    unsigned long long held = 0;
    for (const Step& step : steps) {
        const auto answer =
            frames.frame({kTown, "Frames", step.items, step.page}, held, step.scale);
        const unsigned long long generation = answer["generation"];
        // The two checks go together: a new generation comes with pixels, and a kept one comes
        // without them. A reader could otherwise hold a number whose pixels it never received.
        EXPECT_EQ(generation != held, step.changes) << step.what;
        EXPECT_EQ(answer.contains("rgba"), step.changes) << step.what;
        // The reader now holds this answer, so the next step is compared with it.
        held = generation;
    }
}

TEST(ScreenFrames, AFrameIsTheScreenAsDrawnAtItsScale) {
    ScreenFrames frames;
    const ScreenContent night{kTown, "Frames", {mapIn(kNight)}, std::nullopt};
    for (unsigned scale : {1u, 2u, 3u}) {
        // Holding 0 asks for the pixels at every scale, whatever was sent before.
        const MapPicture picture = picturesOf(frames.frame(night, 0, scale));
        // The screen's size is in points, so the picture's side is points times scale: a width of
        // 390 at scale 3 is 1170 pixels.
        EXPECT_EQ(picture.width, static_cast<std::size_t>(kScreenWidth * scale)) << scale;
        EXPECT_EQ(picture.height, static_cast<std::size_t>(kScreenHeight * scale)) << scale;
        EXPECT_TRUE(picture.rgba == drawScreen(night, static_cast<int>(scale)).rgba) << scale;
    }
}

}  // namespace
