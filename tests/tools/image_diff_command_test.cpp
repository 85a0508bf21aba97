// `duskveil image diff` on small pictures whose answers are worked out by hand: which pixels
// changed, how A is dimmed under them, the share printed, and the exit status.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sim/maps/picture_file.h"
#include "tests/tools/tool_process.h"

namespace {

using sim::maps::drawing::MapPicture;
using ::testing::HasSubstr;
using tools::testing::runTool;
using tools::testing::TempFolder;

using Rgb = std::array<int, 3>;

// Pixels are given row by row from the top left, and the height follows from their number: 6
// pixels at width 3 make 2 rows. The width must not be 0 and has to divide the number of pixels.
MapPicture opaque(std::size_t width, const std::vector<Rgb>& pixels) {
    MapPicture picture;
    picture.width = width;
    picture.height = pixels.size() / width;
    for (const Rgb& p : pixels)
        picture.rgba.insert(picture.rgba.end(),
                            {static_cast<std::uint8_t>(p[0]), static_cast<std::uint8_t>(p[1]),
                             static_cast<std::uint8_t>(p[2]), 255});
    return picture;
}

// Undoes opaque(): checks that each alpha is 255 and then drops it, so results can be compared as
// plain triples.
std::vector<Rgb> rgbOf(const MapPicture& picture) {
    std::vector<Rgb> pixels;
    // Adding to n instead of subtracting from the size keeps an empty picture from wrapping around
    // below zero; the loop then doesn't run.
    for (std::size_t n = 0; n + 3 < picture.rgba.size(); n += 4) {
        EXPECT_EQ(picture.rgba[n + 3], 255) << "the difference is opaque";
        pixels.push_back({picture.rgba[n], picture.rgba[n + 1], picture.rgba[n + 2]});
    }
    return pixels;
}

// Pictures are written and read back by the project's own PNG functions in this process; only the
// comparison itself runs in the tool.
class ImageDiff : public ::testing::Test {
  protected:
    std::string file(const std::string& name) const { return (folder.path() / name).string(); }
    std::string write(const std::string& name, const MapPicture& picture) {
        EXPECT_TRUE(sim::maps::writePng(picture, file(name)));
        return file(name);
    }
    // A file that can't be read becomes an empty picture and so an empty list, which fails the
    // caller's comparison instead of throwing.
    std::vector<Rgb> read(const std::string& name) {
        return rgbOf(sim::maps::readPng(file(name)).value_or(MapPicture{}));
    }
    TempFolder folder;
};

constexpr Rgb kRed{255, 0, 0};

// A 3 x 2 picture and a copy with two pixels changed, by one step of one sample each.
const MapPicture kA = opaque(3, {{200, 100, 0},
                                 {0, 0, 0},
                                 {255, 255, 255},  //
                                 {40, 80, 120},
                                 {1, 2, 3},
                                 {9, 9, 9}});
// The changes are in the second and the last pixel, each by 1 in blue. That is the smallest change
// there can be, so a tool that allowed any tolerance would miss them.
const MapPicture kB = opaque(3, {{200, 100, 0},
                                 {0, 0, 1},
                                 {255, 255, 255},  //
                                 {40, 80, 120},
                                 {1, 2, 3},
                                 {9, 9, 10}});

TEST_F(ImageDiff, ChangedPixelsAreRedOverADimmedA) {
    const std::string a = write("a.png", kA), b = write("b.png", kB);
    const auto run = runTool({"image", "diff", a, b, file("diff.png")});
    // Status 1 means that the pictures differ, not that the run failed; errors give 2.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "2 of 6 pixels differ (33.333%)\n");
    // Unchanged: 64 + s / 4 of each sample of A.
    EXPECT_EQ(read("diff.png"), (std::vector<Rgb>{{114, 89, 64},
                                                  kRed,
                                                  {127, 127, 127},  //
                                                  {74, 84, 94},
                                                  {64, 64, 64},
                                                  kRed}));

    const auto json = runTool({"image", "diff", a, b, file("diff2.png"), "--json"});
    EXPECT_EQ(json.status, 1) << json.err;
    const auto document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["changedPixels"], 2);
    EXPECT_EQ(document["pixels"], 6);
    // The JSON share is a fraction of 1, where the printed line gives a percentage.
    EXPECT_DOUBLE_EQ(document["share"].get<double>(), 2.0 / 6);
}

TEST_F(ImageDiff, EqualPicturesAnswerZeroAndShowAOnlyDimmed) {
    // The same pixels under two names, so it is the content that is found equal and not the path.
    const std::string a = write("a.png", kA), copy = write("copy.png", kA);
    const auto run = runTool({"image", "diff", a, copy, file("diff.png")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "0 of 6 pixels differ (0.000%)\n");
    // The last pixel, red in the test above, is now dimmed like the others: 9 / 4 is 2, giving 66.
    EXPECT_EQ(read("diff.png"), (std::vector<Rgb>{{114, 89, 64},
                                                  {64, 64, 64},
                                                  {127, 127, 127},  //
                                                  {74, 84, 94},
                                                  {64, 64, 64},
                                                  {66, 66, 66}}));
}

TEST_F(ImageDiff, TransparentPixelsAreDimmedAsIfOverWhite) {
    // 2 x 2, transparent but for the lower right pixel: blue in one, red in the other.
    for (const auto& [name, colour] : {std::pair{"blue.png", "#0000FF"}, {"red.png", "#FF0000"}}) {
        // The fill starts at 1,1 in a picture of 2 x 2 pixels, so it covers just the last one.
        const auto made = runTool({"image", "--scale", "1", "fill", "--color", colour, "--bounds",
                                   "1,1,2,2", file(name)});
        ASSERT_EQ(made.status, 0) << made.err;
    }
    const auto run = runTool({"image", "diff", file("blue.png"), file("red.png"), file("d.png")});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "1 of 4 pixels differ (25.000%)\n");
    // A clear pixel over white counts as 255, and 64 + 63 is 127. Dimmed as the black it would
    // otherwise be, it would give 64. The three clear pixels are alike in both pictures and so
    // don't count as changed.
    EXPECT_EQ(read("d.png"), (std::vector<Rgb>{{127, 127, 127},
                                               {127, 127, 127},  //
                                               {127, 127, 127},
                                               kRed}));
}

TEST_F(ImageDiff, StandardStreamsCarryAPictureAndTheShareGoesToStandardError) {
    const std::string b = write("b.png", kB);
    const std::string aBytes = tools::testing::readWhole(write("a.png", kA));
    // With OUT as "-" the standard output carries the PNG, so the line with the share has to move
    // to the standard error or it would corrupt the picture.
    const auto run = runTool({"image", "diff", "-", b, "-"}, aBytes);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "2 of 6 pixels differ (33.333%)\n");
    std::ofstream(file("out.png"), std::ios::binary) << run.out;
    // at() throws if the picture couldn't be read and the list is empty, where plain indexing
    // would read past its end. Pixel 1 is the first of the two changed ones.
    EXPECT_EQ(read("out.png").at(1), kRed);
}

TEST_F(ImageDiff, AnyErrorIsOneLineAndStatusTwoAndWritesNothing) {
    const std::string a = write("a.png", kA);
    // Six pixels like A, but 2 x 3 instead of 3 x 2, so comparing the number of pixels alone
    // wouldn't find the mismatch.
    const std::string tall = write("tall.png", opaque(2, {{0, 0, 0},
                                                          {0, 0, 0},
                                                          {0, 0, 0},  //
                                                          {0, 0, 0},
                                                          {0, 0, 0},
                                                          {0, 0, 0}}));
    std::ofstream(file("text.png")) << "not a picture";
    const std::string out = file("o.png");
    struct Case {
        std::vector<std::string> arguments;
        std::string says;
    } cases[] = {
        {{a, tall, out}, "differ in size (3 x 2 and 2 x 3)"},
        {{a, file("missing.png"), out}, "cannot read"},
        {{file("text.png"), a, out}, "is not a PNG image"},
        {{"-", "-", out}, "only one of A and B"},
        {{a, a, "-", "--json"}, "--json needs OUT to be a file"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"image", "diff"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const auto run = runTool(arguments);
        // 2 and not 1, which would say that the pictures were compared and differ.
        EXPECT_EQ(run.status, 2) << c.says;
        EXPECT_THAT(run.err, HasSubstr(c.says));
        // Exactly one newline, so neither usage text nor a second message may follow the error.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out, "") << c.says;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.says;
    }
}

}  // namespace
