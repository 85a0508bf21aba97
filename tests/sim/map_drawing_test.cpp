/*
 * Checks the drawing code by its pixels: colour parsing, inversion, PNG coding, text, and contact
 * sheets with and without labels. Small generated maps in a light and a dark look serve as sheet
 * contents, and plain grey pictures as a ground on which text can be found by counting changed
 * pixels. Samples are four bytes a pixel, with alpha last. Expected positions are worked out from
 * the 40 by 30 default size of the maps, so changing that size moves the numbers in the sheet
 * tests.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/maps/drawing/contact_sheet.h"
#include "sim/maps/drawing/map_drawing.h"
#include "sim/maps/drawing/map_palette.h"
#include "sim/maps/drawing/map_picture.h"
#include "sim/maps/drawing/text.h"

namespace {

using namespace sim::maps::drawing;

// Small pictures of a town in two looks, for sheets and files.
MapPicture townIn(const Rgb& land, std::size_t width = 40, std::size_t height = 30) {
    // The braces value-initialise the colours that are not set below, so no picture depends on
    // leftover memory.
    MapColours colours{};
    colours.land = land;
    colours.blocks = land;
    colours.water = {0.2, 0.4, 0.8};
    return drawMap(
        generateScene("com.example.Sheet", static_cast<double>(width), static_cast<double>(height)),
        makeLook("test", colours));
}

TEST(Palette, HexTextRoundTripsAndRejectsOtherText) {
    // Upper-case digits are accepted, but the text comes back in lower case.
    EXPECT_EQ(hexFromRgb(*rgbFromHex("#A0b1C2")), "#a0b1c2");
    // In order: no hash sign, five digits, seven digits, a letter beyond f, and nothing at all.
    for (const char* bad : {"a0b1c2", "#a0b1c", "#a0b1c2f", "#g0b1c2", ""})
        EXPECT_FALSE(rgbFromHex(bad)) << bad;
}

TEST(MapPicture, InversionComplementsEverySampleAndKeepsAlpha) {
    MapPicture day = townIn({0.9, 0.85, 0.8});
    MapPicture inverted = day;
    invertColours(inverted);
    // Turning each sample c into 255 - c turns the mean m into 1 - m only while luminance is a
    // linear weighting whose weights add up to 1. The tolerance covers rounding in the sums.
    EXPECT_NEAR(meanLuminance(inverted), 1 - meanLuminance(day), 1e-9);
    for (std::size_t i = 0; i < day.rgba.size(); ++i) {
        if (i % 4 == 3) {
            EXPECT_EQ(inverted.rgba[i], day.rgba[i]) << "alpha stays";
        } else {
            EXPECT_EQ(inverted.rgba[i], 255 - day.rgba[i]);
        }
    }
}

TEST(MapPicture, PngRoundTripsAndSheetsPlacePicturesSideBySide) {
    MapPicture day = townIn({0.9, 0.85, 0.8});
    MapPicture night = townIn({0.1, 0.12, 0.2});
    auto png = encodePng(day);
    ASSERT_TRUE(png);
    auto decoded = decodePng(*png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 40u);
    EXPECT_EQ(decoded->rgba, day.rgba);
    // Three bytes are shorter than the PNG signature, so decoding must fail rather than read on.
    EXPECT_FALSE(decodePng({1, 2, 3}));

    // Two columns, a gap of 4 and a grey of 128. Three pictures need two rows, and each cell is a
    // picture plus one gap, 44 by 34, after a leading gap of 4: the sheet is 92 by 72.
    MapPicture sheet = contactSheet({&day, &night, &day}, 2, 4, 128);
    EXPECT_EQ(sheet.width, 4 + 2 * 44u);
    EXPECT_EQ(sheet.height, 4 + 2 * 34u);
    // The second picture starts at x = 4 + 44 = 48, and all four bytes of its first pixel are
    // compared.
    EXPECT_EQ(std::vector<std::uint8_t>(sheet.pixel(48, 4), sheet.pixel(48, 4) + 4),
              std::vector<std::uint8_t>(night.pixel(0, 0), night.pixel(0, 0) + 4));
    EXPECT_EQ(sheet.pixel(0, 0)[0], 128) << "the gap";
    // The fourth cell starts at x = 48, y = 4 + 34 = 38, so this point lies well inside it.
    EXPECT_EQ(sheet.pixel(60, 50)[0], 128) << "the empty fourth cell";
}

// A plain picture of one grey, for text and sheets to be drawn on.
MapPicture plain(std::size_t width, std::size_t height, std::uint8_t grey) {
    MapPicture picture{width, height, std::vector<std::uint8_t>(width * height * 4, grey)};
    // The fill above also set alpha to the grey; this makes every pixel opaque again.
    for (std::size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = 255;
    return picture;
}

// How many pixels of the box differ from the grey (alpha aside).
std::size_t inkIn(const MapPicture& picture, std::size_t left, std::size_t top, std::size_t width,
                  std::size_t height, std::uint8_t grey) {
    std::size_t ink = 0;
    // The box is clamped to the picture, so a box reaching past the edge is counted only where
    // pixels exist.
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
    // The longer text has 18 characters against 4, so a factor of 3 leaves room for narrow letters
    // and spaces.
    EXPECT_GT(text.measure("Maps and more maps", style).width, 3 * size.width);
    EXPECT_LT(text.measure("Maps", {16, false, {1, 1, 1}}).width, size.width)
        << "bold is wider than regular";

    MapPicture picture = plain(200, 60, 0);
    ASSERT_TRUE(text.draw(picture, "Maps", 10, 20, 180, style));
    std::size_t inside = inkIn(picture, 10, 20, size.width, size.height, 0);
    EXPECT_GT(inside, 40u) << "glyphs were drawn";
    // Equal counts for the whole picture and for the measured box mean that no ink fell outside
    // it.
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
    // The box runs from column 61 to the right edge, 61 + 339 = 400, leaving one column of slack
    // after the 60 allowed.
    EXPECT_EQ(inkIn(cut, 61, 0, 339, 40, 0), 0u) << "cut at the width given";
    // Here the picture ends before the allowed width does: only 10 columns remain right of x = 20,
    // and drawing must stop there yet still succeed.
    MapPicture clipped = plain(30, 10, 0);
    EXPECT_TRUE(text.draw(clipped, "clipped at the picture's edge", 20, 2, 500, style));
    // The bytes ff and fe never occur in UTF-8; such text must not make drawing fail.
    EXPECT_TRUE(text.draw(clipped, "\xff\xfe not UTF-8", 0, 0, 30, style));
}

TEST(LabelledContactSheet, HeaderAndRowLabelsSitBesideThePictures) {
    MapPicture day = townIn({0.9, 0.85, 0.8});
    MapPicture night = townIn({0.1, 0.12, 0.2});
    const SheetLayout layout{4, 100, 24, 64};
    MapPicture sheet = labelledContactSheet({"day", "night", "Noctis off"},
                                            {{"Maps", "MKMapView", {&day, &night, &day}},
                                             {"Photos", "PXPlacesMapView", {&night, &day}}},
                                            layout);
    // The label column and the header each add a gap before the pictures, giving left = 104, top =
    // 28, and a sheet of 236 by 96.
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
        // Each label strip is copied line by line into a picture of its own, so the two can be
        // compared whole. The last strip ends at 28 + 2 * 34 = 96, exactly the sheet's height.
        for (std::size_t y = 0; y < row; ++y)
            std::copy_n(sheet.pixel(0, top + r * row + y), 100 * 4, rows[r].pixel(0, y));
    }
    EXPECT_NE(rows[0].rgba, rows[1].rgba) << "each row says its own names";
    // Without column titles, or without rows, the result is an empty picture of width 0.
    EXPECT_EQ(labelledContactSheet({}, {{"Maps", "MKMapView", {&day}}}).width, 0u);
    EXPECT_EQ(labelledContactSheet({"day"}, {}).width, 0u);
}

}  // namespace
