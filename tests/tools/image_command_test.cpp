/*
 * Runs `duskveil image` as separate processes on small pictures in a temporary folder and checks
 * exit statuses, both output streams and the files left behind. Most inputs are swatches made by
 * the tool itself, so a broken `swatch` fails many tests at once. Output sizes are read straight
 * from the PNG header, without a decoder. A swatch has as many pixels as its size says, while the
 * transforms draw at the screen scale, 2 unless `--scale` sets it, so a 4x4 swatch comes out of
 * them as 8x8 pixels.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/tools/tool_process.h"

namespace {

using tools::testing::readWhole;
using tools::testing::runTool;
using tools::testing::TempFolder;

// Width and height from a PNG's header.
std::pair<unsigned, unsigned> pngSize(const std::filesystem::path& file) {
    const std::string bytes = readWhole(file);
    // A PNG starts with an 8-byte signature, a 4-byte length and the 4-byte type IHDR, so the
    // width is at byte 16, the height at 20, and 24 bytes are needed for both. A shorter file
    // gives 0 x 0, which matches no expected size.
    if (bytes.size() < 24) return {0, 0};
    // Reads a big-endian 32-bit number: bytes 00 00 01 2C give 256 + 44 = 300. Each char goes
    // through unsigned char first, since a signed 0x80 would widen to 0xFFFFFF80 and spoil the
    // higher bytes.
    auto word = [&](std::size_t at) {
        return (unsigned(static_cast<unsigned char>(bytes[at])) << 24) |
               (unsigned(static_cast<unsigned char>(bytes[at + 1])) << 16) |
               (unsigned(static_cast<unsigned char>(bytes[at + 2])) << 8) |
               unsigned(static_cast<unsigned char>(bytes[at + 3]));
    };
    return {word(16), word(20)};
}

class ImageCommand : public ::testing::Test {
  protected:
    // Only builds the path and creates nothing, so it also serves for outputs and for files meant
    // to be missing.
    std::string file(const std::string& name) const { return (folder.path() / name).string(); }
    // Makes a swatch with the tool itself, so every step runs as a real process.
    std::string swatch(const std::string& name, const std::string& colour,
                       const std::string& size) {
        const auto made =
            runTool({"image", "swatch", "--color", colour, "--size", size, file(name)});
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can't be used in a function
        // that returns a value. After a failure the path is still returned and the caller's own
        // checks fail too.
        EXPECT_EQ(made.status, 0) << made.err;
        return file(name);
    }
    TempFolder folder;
};

TEST_F(ImageCommand, ColorsListsHexAndShareLargestFirst) {
    const auto orange = swatch("orange.png", "#FF8000", "6x6");
    const auto plain = runTool({"image", "colors", orange, "--detail", "0"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, "#FE7F00  1.000000\n");  // the lowest of the equally frequent triples

    // A 10×10 image at scale 1 whose lower-right quarter is blue: the average and the colours.
    const auto filled = runTool({"image", "--scale", "1", "fill", "--color", "#0000FF", "--bounds",
                                 "5,5,10,10", file("fill.png")});
    ASSERT_EQ(filled.status, 0) << filled.err;
    EXPECT_EQ(pngSize(file("fill.png")), (std::pair<unsigned, unsigned>{10, 10}));
    const auto json = runTool({"image", "colors", file("fill.png"), "--json", "--detail", "1"});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto entries = nlohmann::json::parse(json.out);
    // The fill covers 5 x 5 of the 100 pixels. The other 75 stay clear and count as #000000, so
    // that entry comes first and the blue second.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]["color"], "#000000");
    EXPECT_GT(entries[0]["share"].get<double>(), entries[1]["share"].get<double>());
    EXPECT_NEAR(entries[0]["share"].get<double>() + entries[1]["share"].get<double>(), 1, 1e-6);
    EXPECT_EQ(entries[1]["blue"].get<double>() > 0.9, true);

    const auto average = runTool({"image", "average", file("fill.png")});
    // A quarter of full alpha is 63.75 of 255, stored as 64, and 64 / 255 is 0.25098. Blue is
    // still reported as 1, so the clear pixels lower the alpha and don't darken the colour.
    EXPECT_EQ(average.out, "#0000FF  red 0 green 0 blue 1 alpha 0.25098\n");
    const auto averageJson = runTool({"image", "average", "--json", file("fill.png")});
    ASSERT_EQ(averageJson.status, 0) << averageJson.err;
    const auto colour = nlohmann::json::parse(averageJson.out)["color"];
    EXPECT_EQ(colour["hex"], "#0000FF");
    EXPECT_EQ(colour["blue"], 1.0);
    EXPECT_NEAR(colour["alpha"].get<double>(), 0.25098, 1e-5);
}

// Predicates answer as test(1) does: 0 for yes, 1 for no, 2 for an error.
TEST_F(ImageCommand, QuestionsAnswerYesOrNoByTheirExitStatus) {
    const auto white = swatch("white.png", "#FFFFFF", "3x3");
    // One step below white in one channel: enough for a "no" from `is-all-white` and `same`, while
    // `is-light` still says yes.
    const auto almost = swatch("almost.png", "#FFFFFE", "3x3");
    const auto missing = file("missing.png");
    struct Case {
        std::vector<std::string> args;
        std::string answer;
        int status;
    };
    // With `--json` the answer changes its form but the status stays 1 for no. A missing file and
    // a missing argument both give 2, so a script can't mistake an error for a "no".
    const std::vector<Case> cases = {
        {{"is-all-white", white}, "yes\n", 0},
        {{"is-all-white", almost}, "no\n", 1},
        {{"has-alpha", white}, "yes\n", 0},
        {{"same", white, white}, "yes\n", 0},
        {{"same", white, almost}, "no\n", 1},
        {{"is-light", almost}, "yes\n", 0},
        {{"--json", "same", white, almost}, "{\n  \"answer\": false\n}\n", 1},
        {{"is-all-white", missing}, "", 2},
        {{"same", white, missing}, "", 2},
        {{"has-alpha"}, "", 2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"image"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto result = runTool(args);
        EXPECT_EQ(result.status, c.status)
            << ::testing::PrintToString(c.args) << ": " << result.err;
        EXPECT_EQ(result.out, c.answer) << ::testing::PrintToString(c.args);
        if (c.status == 2) {
            EXPECT_NE(result.err.find("duskveil"), std::string::npos);
        }
    }
}

TEST_F(ImageCommand, TransformsWriteImagesOfTheExpectedSize) {
    const auto blue = swatch("blue.png", "#0000FF", "4x4");
    struct Case {
        std::vector<std::string> args;
        unsigned width, height;
    };
    // The output size is the size in points times the scale: 4 x 2 = 8 by default, 4 x 3 = 12 with
    // `--scale 3`, and 8x2 becomes 16 x 4.
    const std::vector<Case> cases = {
        {{"round", blue, file("round.png"), "--radius", "1"}, 8, 8},  // screen scale 2
        {{"--scale", "3", "round", blue, file("round3.png"), "--radius", "1"}, 12, 12},
        {{"scale", blue, file("scaled.png"), "--size", "8x2"}, 16, 4},
        {{"tint", blue, file("tinted.png"), "--color", "#FF0000"}, 8, 8},
        {{"remove-white", blue, file("clean.png")}, 8, 8},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"image"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto result = runTool(args);
        ASSERT_EQ(result.status, 0) << result.err;
        // OUT is the third word, after the verb and IN. A leading `--scale 3` moves it two places
        // on, to index 4.
        const auto& out = c.args[c.args[0] == "--scale" ? 4 : 2];
        EXPECT_EQ(pngSize(out), (std::pair<unsigned, unsigned>{c.width, c.height})) << out;
    }
    // No blue is left and the alpha is still 1, so the tint replaces the colour instead of mixing
    // with it.
    EXPECT_EQ(runTool({"image", "average", file("tinted.png")}).out,
              "#FF0000  red 1 green 0 blue 0 alpha 1\n");
    // A picture that is white all over ends up fully clear, with an average alpha of 0.
    const auto white = swatch("white.png", "#FFFFFF", "2x2");
    ASSERT_EQ(runTool({"image", "remove-white", white, file("gone.png")}).status, 0);
    EXPECT_EQ(runTool({"image", "average", file("gone.png")}).out,
              "#000000  red 0 green 0 blue 0 alpha 0\n");
}

TEST_F(ImageCommand, BadInputIsAClearErrorWithAFailingStatus) {
    // Two damaged inputs. The second contains zero bytes, at which a plain C string would end, so
    // its length is given: 8 for the signature, 4 for the length, 4 for the type and 13 for the
    // header data make 29.
    std::ofstream(file("junk.png")) << "not a picture";
    // Only a signature and a header, declaring far more pixels than the tool decodes.
    std::ofstream(file("huge.png"), std::ios::binary)
        << std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x7d\0\0\0\x7d\0\x08\x06\0\0\0", 29);
    const auto blue = swatch("blue.png", "#0000FF", "2x2");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The header of huge.png gives each side as 00 00 7D 00, which is 32000. Of the two bad sizes,
    // "0x4" is well formed but has no pixels, while "4by4" can't be read as a size at all.
    const std::vector<Case> cases = {
        {{"average", file("missing.png")},
         "cannot read \"" + file("missing.png") + "\": No such file or directory"},
        {{"colors", folder.path().string()}, "Is a directory"},
        {{"colors", file("junk.png")}, "is not a PNG image"},
        {{"is-light", file("huge.png")}, "declares 32000 x 32000 pixels"},
        {{"tint", blue, file("t.png"), "--color", "orange"}, "is not a colour"},
        {{"scale", blue, file("s.png"), "--size", "0x4"}, "no pixels"},
        {{"scale", blue, file("s.png"), "--size", "4by4"}, "is not a"},
        {{"fill", "--color", "#000000", "--bounds", "1,2,3", file("f.png")}, "is not a rectangle"},
        {{"--scale", "-1", "average", blue}, "--scale"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"image"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto result = runTool(args);
        // Only a non-zero status is asked for, as the cases mix predicates, whose errors give 2,
        // with other verbs.
        EXPECT_NE(result.status, 0) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    // s.png was OUT in both refused `scale` cases, so neither may have created it.
    EXPECT_FALSE(std::filesystem::exists(file("s.png")));
}

// OUT is replaced whole, through a temporary file of a name no one can plant beforehand, and
// only when it is a regular file or nothing yet: a FIFO, folder or device there is refused.
TEST_F(ImageCommand, OutIsReplacedWholeAndOnlyWhenItIsARegularFile) {
    namespace fs = std::filesystem;
    const std::string victim = file("victim.txt");
    std::ofstream(victim) << "keep";
    fs::create_symlink(victim, file("planted.png.partial"));  // the name OUT.partial once was
    std::ofstream(file("old.png")) << "an older picture";
    // A plain open of a FIFO for writing waits until someone reads from it, and no one does here.
    // The tool has to look at the type first, or the run would hang.
    ASSERT_EQ(::mkfifo(file("fifo.png").c_str(), 0600), 0);
    fs::create_directory(file("folder.png"));
    fs::create_symlink("/dev/null", file("device.png"));  // never a real device node as OUT
    struct Case {
        const char* out;
        std::string refusal;  // empty: written
        // The type of the entry itself, links not followed, so a refused OUT must still be what it
        // was.
        fs::file_type typeAfter;
    };
    // device.png is a link to /dev/null and is refused as a device, so the tool judges what the
    // link leads to. The link must remain a link afterwards.
    const std::vector<Case> cases = {
        {"planted.png", "", fs::file_type::regular},
        {"old.png", "", fs::file_type::regular},
        {"fifo.png", "is a FIFO, not a regular file", fs::file_type::fifo},
        {"folder.png", "is a folder, not a regular file", fs::file_type::directory},
        {"device.png", "is a device, not a regular file", fs::file_type::symlink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        const auto result =
            runTool({"image", "swatch", "--color", "#00FF00", "--size", "2x2", file(c.out)});
        if (c.refusal.empty()) {
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(pngSize(file(c.out)), (std::pair<unsigned, unsigned>{2, 2}));
        } else {
            EXPECT_EQ(result.status, 1);
            EXPECT_NE(
                result.err.find("cannot write \"" + file(c.out) + "\": it exists and " + c.refusal),
                std::string::npos)
                << result.err;
        }
        // symlink_status doesn't follow links; status would report the device behind device.png
        // instead of the link.
        EXPECT_EQ(fs::symlink_status(file(c.out)).type(), c.typeAfter);
    }
    EXPECT_EQ(readWhole(victim), "keep") << "written through a link planted beside OUT";
    // Looks for names with a leading dot once all cases have run, so leftovers from the written
    // and the refused ones are both caught.
    for (const auto& entry : fs::directory_iterator(folder.path()))
        EXPECT_NE(entry.path().filename().string().front(), '.') << "a temporary file was left";
}

TEST_F(ImageCommand, DashIsTheStandardInputAsInAndTheStandardOutputAsOut) {
    const std::string blue = readWhole(swatch("blue.png", "#0000FF", "4x4"));
    // The first dash is IN, fed from the string given as the second argument of runTool; the other
    // is OUT.
    const auto piped = runTool({"image", "tint", "-", "-", "--color", "#FF0000"}, blue);
    ASSERT_EQ(piped.status, 0) << piped.err;
    // The first 8 bytes must be the PNG signature, so no message may be printed ahead of the
    // picture.
    ASSERT_EQ(piped.out.substr(0, 8), "\x89PNG\r\n\x1a\n") << "PNG bytes on the standard output";
    std::ofstream(file("tinted.png"), std::ios::binary) << piped.out;
    EXPECT_EQ(pngSize(file("tinted.png")), (std::pair<unsigned, unsigned>{8, 8}));
    // Feeds the output of one run to the next, as a shell pipe would.
    EXPECT_EQ(runTool({"image", "average", "-"}, piped.out).out,
              "#FF0000  red 1 green 0 blue 0 alpha 1\n");
    const auto junk = runTool({"image", "has-alpha", "-"}, "not a picture");
    EXPECT_EQ(junk.status, 2) << "a predicate's error, as test(1)";
    // The message speaks of the standard input, as quoting "-" like a file name would tell the
    // user little.
    EXPECT_NE(junk.err.find("the standard input is not a PNG image"), std::string::npos)
        << junk.err;
    EXPECT_FALSE(std::filesystem::exists("-")) << "a file named \"-\" in the working folder";
}

}  // namespace
