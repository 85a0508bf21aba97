// duskveil map style, run as a real process: a document drawn over the Google day map, the
// built-in night document, standard output, and refusals that name the rule at fault.
#include <gtest/gtest.h>

#include <fstream>

#include "sim/maps/drawing/map_picture.h"
#include "tests/tools/tool_process.h"

namespace {

using tools::testing::readWhole;
using tools::testing::runTool;
using tools::testing::TempFolder;

// A PNG that cannot be decoded gives a default picture, so the caller's checks fail instead of an
// empty result being dereferenced.
sim::maps::drawing::MapPicture decoded(const std::string& png) {
    auto picture = sim::maps::drawing::decodePng(std::vector<std::uint8_t>(png.begin(), png.end()));
    return picture ? *picture : sim::maps::drawing::MapPicture{};
}

// How many pixels are exactly the colour.
std::size_t pixelsOf(const sim::maps::drawing::MapPicture& picture, const char* hex) {
    std::size_t count = 0;
    // Four bytes a pixel, with alpha skipped. The bytes are scaled to 0..1 and back to text, so
    // the wanted colour must be spelled as hexFromRgb spells it, in lower case: "#ff0000".
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4)
        count +=
            sim::maps::drawing::hexFromRgb({picture.rgba[i] / 255.0, picture.rgba[i + 1] / 255.0,
                                            picture.rgba[i + 2] / 255.0}) == hex;
    return count;
}

class MapStyleCommand : public ::testing::Test {
  protected:
    // Only builds the path and creates nothing, so a test can also name a file that is not there.
    std::string file(const std::string& name) const { return (folder.path() / name).string(); }
    // The temporary stream closes at the end of its statement, so the whole document is on disk
    // before the tool is started on the returned path.
    std::string document(const std::string& name, const std::string& json) const {
        std::ofstream(file(name)) << json;
        return file(name);
    }
    TempFolder folder;
};

TEST_F(MapStyleCommand, DrawsTheNightDocumentAndAnyOtherOverTheDayMap) {
    const auto night = runTool({"map", "style", "--night", file("night.png"), "--scale", "1"});
    ASSERT_EQ(night.status, 0) << night.err;
    auto picture = decoded(readWhole(file("night.png")));
    EXPECT_EQ(picture.width, 360u);
    EXPECT_EQ(picture.height, 270u);
    // More than a quarter of 360 x 270 is over 24,300 pixels of exactly this colour; blended edge
    // pixels do not count.
    EXPECT_GT(pixelsOf(picture, "#242f3e"), picture.width * picture.height / 4) << "the land";

    // The output "-" sends the PNG to standard output, so the picture is decoded from the captured
    // text and not from a file.
    const auto red = runTool({"map", "style", document("red.json", R"([{"featureType": "landscape",
                                  "stylers": [{"color": "#ff0000"}]}])"),
                              "-"});
    ASSERT_EQ(red.status, 0) << red.err;
    picture = decoded(red.out);
    EXPECT_EQ(picture.width, 720u) << "scale 2 by default";
    EXPECT_GT(pixelsOf(picture, "#ff0000"), picture.width * picture.height / 4);
    // None of the night land colour may appear, since this document is drawn without --night.
    EXPECT_EQ(pixelsOf(picture, "#242f3e"), 0u);
}

TEST_F(MapStyleCommand, ADocumentTheFormatRefusesIsOneLineNamingTheRule) {
    struct Case {
        std::string json;
        std::string says;
    };
    // Rules count from 1: the faulty "roads" is in the second object and is reported as rule 2,
    // while the empty stylers list of the first passes.
    for (const Case& c : {
             Case{R"([{"stylers": []}, {"featureType": "roads", "stylers": []}])",
                  "rule 2: unknown feature type \"roads\""},
             Case{R"([{"stylers": [{"lightness": "dark"}]}])",
                  "rule 1: \"lightness\" must be a number"},
             Case{"not json", "the document is not JSON"},
         }) {
        const std::string path = document("bad.json", c.json);
        const auto refused = runTool({"map", "style", path, file("out.png")});
        EXPECT_EQ(refused.status, 1) << c.json;
        // Compared whole, so an extra line, a missing path or a changed reason each fail.
        EXPECT_EQ(refused.err, "duskveil: " + path + ": " + c.says + "\n");
        EXPECT_TRUE(refused.out.empty());
    }
    // A document that cannot be read is a failed run, status 1. The three after it are usage
    // errors, status 2: --night together with a document, a single path without --night, and a
    // scale of 5.
    EXPECT_EQ(runTool({"map", "style", file("missing.json"), file("out.png")}).status, 1);
    EXPECT_EQ(runTool({"map", "style", "--night", "a.json", file("out.png")}).status, 2);
    EXPECT_EQ(runTool({"map", "style", file("out.png")}).status, 2);
    EXPECT_EQ(runTool({"map", "style", "--night", file("out.png"), "--scale", "5"}).status, 2);
}

}  // namespace
