// A map picture saved as a PNG file: it reads back (readPng) as the same picture, replaces an older
// file whole, and a path that cannot take a file (a folder there, or no folder to hold it) or a
// picture that cannot be encoded is an error that names the path and leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sim/maps/drawing/map_drawing.h"
#include "sim/maps/drawing/map_palette.h"
#include "sim/maps/picture_file.h"
#include "tests/fixtures/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using sim::maps::drawing::MapPicture;

// A picture whose every pixel differs from its neighbours, so a lost or moved row shows.
MapPicture gradient(std::size_t width, std::size_t height, std::uint8_t blue) {
    MapPicture picture;
    picture.width = width;
    picture.height = height;
    picture.rgba.resize(width * height * 4);
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x)
            sim::maps::drawing::setPixel(picture, x, y,
                                         {x / double(width), y / double(height), blue / 255.0});
    return picture;
}

std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(PictureFile, ReadsBackAsTheSamePictureAndReplacesAnOlderFileWhole) {
    const testing_support::TempFolder folder("duskveil-picture");
    const fs::path file = folder / "map.png";
    const MapPicture day = gradient(40, 30, 200);
    const MapPicture night = gradient(20, 10, 30);

    ASSERT_TRUE(sim::maps::writePng(day, file.string()));
    ASSERT_TRUE(sim::maps::writePng(night, file.string())) << "an older picture is replaced";
    auto decoded = sim::maps::readPng(file.string());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, night.width);
    EXPECT_EQ(decoded->height, night.height);
    EXPECT_EQ(decoded->rgba, night.rgba);
    EXPECT_EQ(entriesOf(folder.path()), std::vector<std::string>{"map.png"})
        << "no temporary file is left";
}

TEST(PictureFile, APathThatCannotTakeTheFileOrAnEmptyPictureIsAnError) {
    const testing_support::TempFolder folder("duskveil-picture");
    const MapPicture picture = gradient(8, 8, 128);
    fs::create_directory(folder / "taken");

    struct Case {
        const char* what;
        MapPicture picture;
        fs::path path;
        std::string says;
    };
    const Case cases[] = {
        {"a folder at the path", picture, folder / "taken",
         "cannot write " + (folder / "taken").string()},
        {"no folder to hold it", picture, folder / "missing" / "map.png",
         "cannot write " + (folder / "missing" / "map.png").string()},
        {"an empty picture", MapPicture{}, folder / "empty.png",
         "the picture could not be encoded as PNG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Status written = sim::maps::writePng(c.picture, c.path.string());
        ASSERT_FALSE(written);
        EXPECT_NE(written.error().message.find(c.says), std::string::npos)
            << written.error().message;
    }
    EXPECT_TRUE(fs::is_directory(folder / "taken") && fs::is_empty(folder / "taken"));
    EXPECT_EQ(entriesOf(folder.path()), std::vector<std::string>{"taken"})
        << "nothing else was written";
}

}  // namespace
