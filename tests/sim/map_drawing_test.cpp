#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/maps/drawing/contact_sheet.h"
#include "sim/maps/drawing/map_palette.h"
#include "sim/maps/drawing/map_picture.h"
#include "sim/maps/drawing/map_style.h"
#include "sim/maps/drawing/synthetic_map.h"
#include "sim/maps/drawing/text.h"

namespace {

using namespace sim::maps::drawing;

std::string hexAt(const MapPicture& picture, double mapX, double mapY) {
    // Map coordinates grow upward; picture rows grow downward.
    auto x = static_cast<std::size_t>(mapX * static_cast<double>(picture.width));
    auto y = static_cast<std::size_t>((1 - mapY) * static_cast<double>(picture.height));
    const std::uint8_t* p = picture.pixel(x, y);
    return hexFromRgb({p[0] / 255.0, p[1] / 255.0, p[2] / 255.0});
}

StyleRule colour(const char* feature, const char* element, const char* hex) {
    return {feature, element, {Styler{rgbFromHex(hex), std::nullopt}}};
}
StyleRule lightness(const char* feature, const char* element, double amount) {
    return {feature, element, {Styler{std::nullopt, amount}}};
}

TEST(MapStyle, RulesColourTheFeaturesTheySelectInOrder) {
    // The shape of the injector's night style: broad rules first, narrower ones after.
    const std::vector<StyleRule> night = {
        colour("all", "geometry", "#242f3e"),
        lightness("all", "labels.text.stroke", -80),
        colour("administrative.locality", "labels.text.fill", "#d59563"),
        colour("poi.park", "geometry", "#263c3f"),
        colour("road", "geometry.fill", "#2b3544"),
        colour("road.highway", "geometry.fill", "#746855"),
        colour("road.highway", "geometry.stroke", "#1f2835"),
        colour("transit", "geometry", "#2f3948"),
        colour("water", "geometry", "#17263c"),
        colour("roadside", "geometry", "#ff0000"),   // not a kind of "road"
        colour("water", "geometryfill", "#ff0000"),  // not a kind of "geometry"
    };
    MapPalette styled = applyStyle(dayPalette(), night);
    struct Expected {
        const char* what;
        Rgb MapPalette::*colour;
        const char* hex;
    };
    for (const Expected& e : {
             Expected{"land (all geometry)", &MapPalette::land, "#242f3e"},
             Expected{"water", &MapPalette::water, "#17263c"},
             Expected{"park", &MapPalette::park, "#263c3f"},
             Expected{"highway fill", &MapPalette::highwayFill, "#746855"},
             Expected{"highway stroke", &MapPalette::highwayStroke, "#1f2835"},
             Expected{"arterial fill (road)", &MapPalette::arterialFill, "#2b3544"},
             Expected{"arterial stroke (all geometry)", &MapPalette::arterialStroke, "#242f3e"},
             Expected{"local fill (road)", &MapPalette::localFill, "#2b3544"},
             Expected{"transit line", &MapPalette::transit, "#2f3948"},
             Expected{"station", &MapPalette::station, "#2f3948"},
             Expected{"label text", &MapPalette::labelText, "#d59563"},
             Expected{"label halo, white darkened 80%", &MapPalette::labelBox, "#333333"},
         }) {
        EXPECT_EQ(hexFromRgb(styled.*e.colour), e.hex) << e.what;
    }
    EXPECT_EQ(styled.name, "styled");
}

TEST(MapStyle, LightnessAndRuleOrder) {
    const std::vector<StyleRule> rules = {
        {"water", "all", {Styler{rgbFromHex("#000000"), std::nullopt}, Styler{std::nullopt, 50}}},
        colour("water", "geometry.fill", "#204060"),
        lightness("water", "geometry.fill", -50),
        {"landscape", "all", {Styler{}, Styler{std::nullopt, 100}}},
        lightness("poi", "all", 250),  // beyond the scale: as far as it goes
    };
    MapPalette styled = applyStyle(dayPalette(), rules);
    EXPECT_EQ(hexFromRgb(styled.water), "#102030") << "the later rule wins, then darkens";
    EXPECT_EQ(hexFromRgb(styled.land), "#ffffff")
        << "a styler without colour or lightness changes nothing";
    EXPECT_EQ(hexFromRgb(styled.park), "#ffffff");
}

TEST(Palette, HexTextRoundTripsAndRejectsOtherText) {
    EXPECT_EQ(hexFromRgb(*rgbFromHex("#A0b1C2")), "#a0b1c2");
    for (const char* bad : {"a0b1c2", "#a0b1c", "#a0b1c2f", "#g0b1c2", ""})
        EXPECT_FALSE(rgbFromHex(bad)) << bad;
}

TEST(SyntheticMap, DrawsEachFeatureInItsPaletteColour) {
    for (const MapPalette& palette : {dayPalette(), nightPalette()}) {
        MapPicture picture = drawSyntheticMap({palette});
        ASSERT_EQ(picture.width, kSnapshotWidth);
        ASSERT_EQ(picture.rgba.size(), kSnapshotWidth * kSnapshotHeight * 4);
        EXPECT_EQ(hexAt(picture, 0.90, 0.78), hexFromRgb(palette.water))
            << palette.name << ": the lake";
        EXPECT_EQ(hexAt(picture, 0.22, 0.75), hexFromRgb(palette.park))
            << palette.name << ": a park";
        EXPECT_EQ(hexAt(picture, 0.03, 0.55), hexFromRgb(palette.land)) << palette.name << ": land";
        EXPECT_EQ(hexAt(picture, 0.30, 0.625), hexFromRgb(palette.highwayFill))
            << palette.name << ": the highway";
        EXPECT_EQ(hexAt(picture, 0.73, 0.515), hexFromRgb(palette.labelText))
            << palette.name << ": a label";
    }
}

TEST(SyntheticMap, NightIsDarkerAndInversionComplementsEverySample) {
    MapPicture day = drawSyntheticMap({dayPalette()});
    MapPicture night = drawSyntheticMap({nightPalette()});
    MapPicture driving = drawSyntheticMap({highContrastDrivingPalette()});
    EXPECT_LT(meanLuminance(night), meanLuminance(day) - 0.4);
    EXPECT_LT(meanLuminance(driving), meanLuminance(day) - 0.4);

    MapPicture inverted = day;
    invertColours(inverted);
    EXPECT_EQ(drawSyntheticMap({dayPalette(), {}, /*inverted=*/true}).rgba, inverted.rgba)
        << "a look that says inverted is drawn inverted";
    EXPECT_NEAR(meanLuminance(inverted), 1 - meanLuminance(day), 1e-9);
    for (std::size_t i = 0; i < day.rgba.size(); i += 997) {
        if (i % 4 == 3) {
            EXPECT_EQ(inverted.rgba[i], day.rgba[i]) << "alpha stays";
        } else {
            EXPECT_EQ(inverted.rgba[i], 255 - day.rgba[i]);
        }
    }
}

TEST(MapPicture, PngRoundTripsAndSheetsPlacePicturesSideBySide) {
    MapPicture day = drawSyntheticMap({dayPalette()}, 40, 30);
    MapPicture night = drawSyntheticMap({nightPalette()}, 40, 30);
    auto png = encodePng(day);
    ASSERT_TRUE(png);
    auto decoded = decodePng(*png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 40u);
    EXPECT_EQ(decoded->rgba, day.rgba);
    EXPECT_FALSE(decodePng({1, 2, 3}));

    MapPicture sheet = contactSheet({&day, &night, &day}, 2, 4, 128);
    EXPECT_EQ(sheet.width, 4 + 2 * 44u);
    EXPECT_EQ(sheet.height, 4 + 2 * 34u);
    EXPECT_EQ(std::vector<std::uint8_t>(sheet.pixel(48, 4), sheet.pixel(48, 4) + 4),
              std::vector<std::uint8_t>(night.pixel(0, 0), night.pixel(0, 0) + 4));
    EXPECT_EQ(sheet.pixel(0, 0)[0], 128) << "the gap";
    EXPECT_EQ(sheet.pixel(60, 50)[0], 128) << "the empty fourth cell";
}

// A plain picture of one grey, for text and sheets to be drawn on.
MapPicture plain(std::size_t width, std::size_t height, std::uint8_t grey) {
    MapPicture picture{width, height, std::vector<std::uint8_t>(width * height * 4, grey)};
    for (std::size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = 255;
    return picture;
}

// How many pixels of the box differ from the grey (alpha aside).
std::size_t inkIn(const MapPicture& picture, std::size_t left, std::size_t top, std::size_t width,
                  std::size_t height, std::uint8_t grey) {
    std::size_t ink = 0;
    for (std::size_t y = top; y < std::min(top + height, picture.height); ++y) {
        for (std::size_t x = left; x < std::min(left + width, picture.width); ++x) {
            const std::uint8_t* p = picture.pixel(x, y);
            if (p[0] != grey || p[1] != grey || p[2] != grey) ++ink;
        }
    }
    return ink;
}

TEST(Text, IsDrawnWithARealFontInsideItsMeasuredBoxAndCutToTheWidthGiven) {
    const TextRenderer text;
    TextStyle style{16, true, {1, 1, 1}};
    TextSize size = text.measure("Maps", style);
    ASSERT_GT(size.width, 20u) << "four glyphs of a 16-pixel font";
    ASSERT_GT(size.height, 12u);
    EXPECT_GT(text.measure("Maps and more maps", style).width, 3 * size.width);
    EXPECT_LT(text.measure("Maps", {16, false, {1, 1, 1}}).width, size.width)
        << "bold is wider than regular";

    MapPicture picture = plain(200, 60, 0);
    ASSERT_TRUE(text.draw(picture, "Maps", 10, 20, 180, style));
    std::size_t inside = inkIn(picture, 10, 20, size.width, size.height, 0);
    EXPECT_GT(inside, 40u) << "glyphs were drawn";
    EXPECT_EQ(inkIn(picture, 0, 0, 200, 60, 0), inside) << "nothing outside the text's box";
    // Antialiased, in the colour asked for: white ink over black keeps red = green = blue.
    bool grey = true, partial = false;
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
        grey = grey && picture.rgba[i] == picture.rgba[i + 1] &&
               picture.rgba[i] == picture.rgba[i + 2];
        partial = partial || (picture.rgba[i] > 0 && picture.rgba[i] < 255);
    }
    EXPECT_TRUE(grey);
    EXPECT_TRUE(partial) << "edges are blended, not hand-made blocks";

    MapPicture cut = plain(400, 40, 0);
    ASSERT_TRUE(text.draw(cut, "AZVectorMapViewController and more", 0, 0, 60, style));
    EXPECT_EQ(inkIn(cut, 61, 0, 339, 40, 0), 0u) << "cut at the width given";
    MapPicture clipped = plain(30, 10, 0);
    EXPECT_TRUE(text.draw(clipped, "clipped at the picture's edge", 20, 2, 500, style));
    EXPECT_TRUE(text.draw(clipped, "\xff\xfe not UTF-8", 0, 0, 30, style));
}

TEST(LabelledContactSheet, HeaderAndRowLabelsSitBesideThePictures) {
    MapPicture day = drawSyntheticMap({dayPalette()}, 40, 30);
    MapPicture night = drawSyntheticMap({nightPalette()}, 40, 30);
    const SheetLayout layout{4, 100, 24, 64};
    MapPicture sheet = labelledContactSheet({"day", "night", "Noctis off"},
                                            {{"Maps", "MKMapView", {&day, &night, &day}},
                                             {"Photos", "PXPlacesMapView", {&night, &day}}},
                                            layout);
    const std::size_t left = 100 + 4, top = 24 + 4, cell = 40 + 4, row = 30 + 4;
    ASSERT_EQ(sheet.width, left + 3 * cell);
    ASSERT_EQ(sheet.height, top + 2 * row);
    EXPECT_EQ(
        std::vector<std::uint8_t>(sheet.pixel(left + cell, top), sheet.pixel(left + cell, top) + 4),
        std::vector<std::uint8_t>(night.pixel(0, 0), night.pixel(0, 0) + 4))
        << "the first row's second picture";
    EXPECT_EQ(std::vector<std::uint8_t>(sheet.pixel(left, top + row + 29),
                                        sheet.pixel(left, top + row + 29) + 4),
              std::vector<std::uint8_t>(night.pixel(0, 29), night.pixel(0, 29) + 4))
        << "the second row's first picture";
    EXPECT_EQ(inkIn(sheet, left + 2 * cell, top + row, 40, 30, 64), 0u)
        << "a row with fewer pictures leaves the cell empty";

    for (std::size_t c = 0; c < 3; ++c)
        EXPECT_GT(inkIn(sheet, left + c * cell, 0, 40, 24, 64), 20u) << "column title " << c;
    EXPECT_EQ(inkIn(sheet, 0, 0, 100, 24, 64), 0u) << "no title over the labels";
    MapPicture rows[2];
    for (std::size_t r = 0; r < 2; ++r) {
        EXPECT_GT(inkIn(sheet, 0, top + r * row, 100, row, 64), 40u) << "row label " << r;
        rows[r] = plain(100, row, 0);
        for (std::size_t y = 0; y < row; ++y)
            std::copy_n(sheet.pixel(0, top + r * row + y), 100 * 4, rows[r].pixel(0, y));
    }
    EXPECT_NE(rows[0].rgba, rows[1].rgba) << "each row says its own names";
    EXPECT_EQ(labelledContactSheet({}, {{"Maps", "MKMapView", {&day}}}).width, 0u);
    EXPECT_EQ(labelledContactSheet({"day"}, {}).width, 0u);
}

TEST(SyntheticMap, RoadWidthsOfTheLookAreDrawn) {
    // A local street runs north-south at x = 0.12; across it, a wider road covers more pixels.
    auto streetPixels = [](double width) {
        MapPicture picture = drawSyntheticMap({dayPalette(), {width, 4.5, 7}});
        std::size_t y = static_cast<std::size_t>(0.30 * static_cast<double>(picture.height));
        std::string fill = hexFromRgb(dayPalette().localFill);
        std::size_t count = 0;
        for (std::size_t x = 0; x < picture.width / 5; ++x) {
            const std::uint8_t* p = picture.pixel(x, y);
            if (hexFromRgb({p[0] / 255.0, p[1] / 255.0, p[2] / 255.0}) == fill) ++count;
        }
        return count;
    };
    EXPECT_GE(streetPixels(6.5), streetPixels(2.5) + 3);
}

}  // namespace
