// The main job on a fresh device: real app processes with the injector loaded by its filter,
// the Settings host in processes of its own, the notification crossing between them.
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "sim/demo/demo_run.h"
#include "sim/maps/drawing/map_picture.h"
#include "tests/sim/temp_root.h"

namespace {

namespace fs = std::filesystem;

double luminanceOfFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    auto picture = sim::maps::drawing::decodePng(bytes);
    EXPECT_TRUE(picture) << file << " is no PNG";
    return picture ? sim::maps::drawing::meanLuminance(*picture) : -1;
}

TEST(Demo, EveryMapTurnsDarkWithNightModeAndFollowsNoctis) {
    sim::testing::TempRoot root;
    sim::demo::DemoOptions options;
    options.program = DUSKVEIL_BINARY;
    options.outputFolder = root.path() / "pictures";
    options.progress = nullptr;
    sim::demo::DemoResult result = sim::demo::runDemo(options);

    struct States {
        std::string day, night;
    };
    const std::map<std::string, States> expected = {
        {"MKMapView", {"showsNightMode = NO", "showsNightMode = YES"}},
        {"PXPlacesMapView", {"showsNightMode = NO", "showsNightMode = YES"}},
        {"GMSMapView", {"mapStyle = none", "mapStyle = 21 rules"}},
        {"GMSTilesEntityProvider",
         {"preferHighContrastDrivingStyle = NO", "preferHighContrastDrivingStyle = YES"}},
        {"MGLMapView",
         {"styleURL = mapbox://styles/mapbox/streets-v9",
          "styleURL = mapbox://styles/mapbox/dark-v9"}},
        {"HSIMapView", {"mapScheme = normal.day", "mapScheme = normal.night"}},
        {"TACitymapsMapView", {"layerFilters = []", "layerFilters = [colorInvert]"}},
        {"AZVectorMapViewController", {"nightMode = NO", "nightMode = YES"}},
    };
    ASSERT_EQ(result.rows.size(), expected.size());
    for (const sim::demo::DemoRow& row : result.rows) {
        SCOPED_TRACE(row.mapClass + " in " + row.bundleId);
        ASSERT_TRUE(expected.count(row.mapClass));
        EXPECT_TRUE(row.hooked)
            << "the substrate loader put the injector in, and it hooked the class";
        EXPECT_EQ(row.day.state, expected.at(row.mapClass).day);
        EXPECT_EQ(row.night.state, expected.at(row.mapClass).night);
        EXPECT_EQ(row.noctisOff.state, expected.at(row.mapClass).day) << "Noctis off: day again";
        EXPECT_EQ(row.noctisOn.state, expected.at(row.mapClass).night) << "Noctis on: night";
        EXPECT_FALSE(row.day.dark());
        EXPECT_TRUE(row.night.dark());
        // The pictures themselves, read back from the files the apps wrote.
        double day = luminanceOfFile(row.dayPicture);
        double night = luminanceOfFile(row.nightPicture);
        EXPECT_LT(night, day - 0.2) << "the night picture is darker than the day one";
        EXPECT_TRUE(row.followed());
    }
    EXPECT_TRUE(result.allFollowed());

    std::ifstream sheetFile(result.contactSheet, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(sheetFile)),
                                    std::istreambuf_iterator<char>());
    auto sheet = sim::maps::drawing::decodePng(bytes);
    ASSERT_TRUE(sheet);
    EXPECT_GT(sheet->width, 2 * sheet->height / expected.size()) << "two columns: day beside night";
    EXPECT_GT(sheet->height, expected.size() * 100) << "a row for every map";
}

}  // namespace
