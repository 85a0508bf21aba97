// The generated town and its drawing: a seed always gives the same town and different seeds
// different ones; every kind of feature is there with a name; labels never overlap each other
// or an icon and stay inside the map; and a small hand-made scene is painted exactly in its
// look's colours, visibilities and weights.
#include <gtest/gtest.h>

#include "tests/fixtures/case_names.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sim/maps/catalogue.h"
#include "sim/maps/drawing/label_placement.h"
#include "sim/maps/drawing/map_drawing.h"

namespace {

using namespace sim::maps::drawing;

// A look whose every element has a colour of its own: feature f, element e -> #f0e0 + index.
MapLook distinctLook() {
    // The starting style supplies the weights and visibilities; the loop below replaces only the
    // colours. Features step by 0x100000 and elements by 0x30, so f = 1, e = 2 gets 0x200000 +
    // 0x90 = 0x200090. With a colour to each element, a pixel tells which element painted it.
    MapLook look{"test", sceneStyle(MapColours{}), false};
    for (std::size_t f = 0; f < kFeatureCount; ++f)
        for (std::size_t e = 0; e < kElementCount; ++e)
            look.style.elements[f][e].colour = rgb(0x100000 * (f + 1) + 0x30 * (e + 1));
    return look;
}

// Takes pixels, not points: at scale 2 the point (5, 22) is read at (10, 44). The alpha byte is
// left out of the text.
std::string hexAt(const MapPicture& picture, std::size_t x, std::size_t y) {
    const std::uint8_t* p = picture.pixel(x, y);
    return hexFromRgb({p[0] / 255.0, p[1] / 255.0, p[2] / 255.0});
}

// Counts exact matches only, so a pixel blended from two colours at a smoothed edge counts for
// neither. Both sides go through hexFromRgb and are compared as text.
std::size_t pixelsOf(const MapPicture& picture, const Rgb& colour) {
    std::string hex = hexFromRgb(colour);
    std::size_t count = 0;
    for (std::size_t y = 0; y < picture.height; ++y)
        for (std::size_t x = 0; x < picture.width; ++x) count += hexAt(picture, x, y) == hex;
    return count;
}

TEST(MapScene, ASeedAlwaysGivesTheSameTownAndEveryAppItsOwn) {
    const MapLook look = distinctLook();
    MapScene first = generateScene("com.apple.Maps", 240, 180);
    MapScene again = generateScene("com.apple.Maps", 240, 180);
    ASSERT_EQ(first.labels.size(), again.labels.size());
    for (std::size_t i = 0; i < first.labels.size(); ++i) {
        EXPECT_EQ(first.labels[i].text, again.labels[i].text);
        EXPECT_EQ(first.labels[i].box.left, again.labels[i].box.left);
    }
    EXPECT_EQ(drawMap(first, look).rgba, drawMap(again, look).rgba);

    // Keyed by bundle id, so catalogue entries that belong to one app fall together into one
    // picture and are not compared with each other.
    std::map<std::string, std::vector<std::uint8_t>> pictures;
    for (const sim::maps::MapClassEntry& entry : sim::maps::mapCatalogue())
        pictures[std::string(entry.app.bundleId)] =
            drawMap(generateScene(entry.app.bundleId, 120, 90), look).rgba;
    // Without this floor a shrunken catalogue would pass the pair loop with little or nothing
    // compared. There, a < b visits each pair once and leaves out a picture against itself.
    ASSERT_GE(pictures.size(), 7u);
    for (const auto& [a, pictureA] : pictures)
        for (const auto& [b, pictureB] : pictures)
            if (a < b) {
                EXPECT_NE(pictureA, pictureB) << a << " and " << b << " show one town";
            }
}

TEST(MapScene, SharedScenesAreMadeOnceAndKept) {
    auto one = sharedScene("com.example.Kept", 100, 80, 2);
    auto two = sharedScene("com.example.Kept", 100, 80, 2);
    // Compares addresses, not contents. Both pointers are still held here, so the second scene
    // cannot merely have reused the memory of a freed first one.
    EXPECT_EQ(one.get(), two.get());
    EXPECT_NE(sharedScene("com.example.Kept", 100, 80, 1).get(), one.get()) << "another scale";
    EXPECT_EQ(one->pixelWidth(), 200u);
    EXPECT_EQ(one->pixelHeight(), 160u);
}

TEST(MapScene, SizesOutOfRangeGiveAnEmptyScene) {
    // The cases are a width of only 10 points, 2000 points at scale 3 (6000 pixels across), a
    // scale of 0.5 and a scale of 5. Each gives a scene of no pixels, which drawMap must accept.
    for (auto [w, h, scale] : {std::tuple{10.0, 100.0, 1.0}, std::tuple{2000.0, 100.0, 3.0},
                               std::tuple{100.0, 100.0, 0.5}, std::tuple{100.0, 100.0, 5.0}}) {
        MapScene scene = generateScene("x", w, h, scale);
        EXPECT_EQ(scene.pixelWidth(), 0u) << w << "x" << h << "@" << scale;
        EXPECT_TRUE(drawMap(scene, distinctLook()).rgba.empty());
    }
}

// Over towns of several seeds and sizes: the features are all there, named, and labelled
// without overlaps.
class Towns : public ::testing::TestWithParam<std::tuple<const char*, double, double, double>> {};

TEST_P(Towns, HoldEveryKindOfFeatureNamedAndLabelledWithoutOverlaps) {
    auto [seed, width, height, scale] = GetParam();
    MapScene scene = generateScene(seed, width, height, scale);
    std::multiset<Feature> areas, lines, places, labelled;
    for (const SceneArea& a : scene.areas) {
        areas.insert(a.feature);
        if (a.feature != Feature::Blocks && a.feature != Feature::Land) {
            EXPECT_FALSE(a.name.empty()) << featureTypeName(a.feature);
        }
    }
    for (const SceneLine& l : scene.lines) {
        lines.insert(l.feature);
        // The midpoint between the two ends, not along the path. The line must have at least one
        // point, or front() and back() are undefined.
        Point middle{(l.points.front().x + l.points.back().x) / 2,
                     (l.points.front().y + l.points.back().y) / 2};
        bool inside = middle.x > 0 && middle.x < width && middle.y > 0 && middle.y < height;
        // A local street may go unnamed only when its midpoint is off the map, as with ends at x =
        // -30 and x = 10, whose middle is -10.
        if (l.feature != Feature::Local || inside) {
            EXPECT_FALSE(l.name.empty()) << featureTypeName(l.feature);
        }
    }
    for (const ScenePlace& p : scene.places) {
        places.insert(p.feature);
        EXPECT_FALSE(p.name.empty()) << featureTypeName(p.feature);
    }
    // A feature such as water may come as an area or as a line, so the two counts are added.
    for (Feature f : {Feature::Land, Feature::Blocks, Feature::Park, Feature::Water})
        EXPECT_GT(areas.count(f) + lines.count(f), 0u) << featureTypeName(f);
    EXPECT_GE(areas.count(Feature::Park), 2u);
    for (Feature f : {Feature::Local, Feature::Arterial, Feature::Highway, Feature::TransitLine})
        EXPECT_GT(lines.count(f), 0u) << featureTypeName(f);
    EXPECT_EQ(places.count(Feature::Station), 3u);
    EXPECT_EQ(places.count(Feature::Locality), 1u);
    std::size_t pointsOfInterest = 0;
    for (Feature f : {Feature::Attraction, Feature::Business, Feature::Government, Feature::Medical,
                      Feature::School})
        pointsOfInterest += places.count(f);
    EXPECT_GE(pointsOfInterest, 4u);

    // Holds the boxes of labels and icons together, so the pair loop below also catches a label
    // lying over an icon, its own included.
    std::vector<Box> taken;
    std::set<std::string> names;
    for (const SceneLabel& label : scene.labels) {
        labelled.insert(label.feature);
        EXPECT_TRUE(names.insert(label.text).second) << "twice: " << label.text;
        const Box& b = label.box;
        EXPECT_GE(b.left, 0);
        EXPECT_GE(b.top, 0);
        EXPECT_LE(b.left + b.width, width);
        EXPECT_LE(b.top + b.height, height);
        EXPECT_GT(label.mask.width, 0) << label.text;
        // The mask is in pixels and the box in points: at scale 3 a mask 90 pixels wide needs a
        // box 30 points wide.
        EXPECT_NEAR(label.mask.width / scale, b.width, 1e-9) << "the box is the mask's";
        taken.push_back(b);
        // The icon's position is its centre, so half the icon's size is taken off to get the left
        // and top that Box holds.
        if (label.hasIcon)
            taken.push_back(
                {label.icon.x - kIconSize / 2, label.icon.y - kIconSize / 2, kIconSize, kIconSize});
    }
    for (std::size_t i = 0; i < taken.size(); ++i)
        for (std::size_t j = i + 1; j < taken.size(); ++j)
            EXPECT_FALSE(taken[i].overlaps(taken[j])) << "boxes " << i << " and " << j;
    for (Feature f : {Feature::Locality, Feature::Highway, Feature::Station, Feature::Water})
        EXPECT_GT(labelled.count(f), 0u) << "no label for " << featureTypeName(f);
    EXPECT_GE(scene.labels.size(), 8u);
}

INSTANTIATE_TEST_SUITE_P(MapScene, Towns,
                         ::testing::Values(std::tuple{"com.apple.Maps", 240.0, 180.0, 1.0},
                                           std::tuple{"com.google.Maps", 240.0, 180.0, 2.0},
                                           std::tuple{"com.mapbox.MapboxApp", 390.0, 700.0, 1.0},
                                           std::tuple{"com.here.HSIMaps", 360.0, 270.0, 3.0},
                                           std::tuple{"com.azimut.VectorMaps", 390.0, 350.0, 2.0}),
                         [](const auto& instance) {
                             // Googletest takes only letters, digits and underscores in a case
                             // name, and the seeds contain dots, so a seed cannot serve as the
                             // name unchanged.
                             return testing_support::caseName(std::get<0>(instance.param),
                                                              instance.index);
                         });

// A scene laid out by hand, 40 by 30 points: land, a park and a lake, a local street along
// y = 22 and an arterial along x = 20 above it.
MapScene handMadeScene(double scale) {
    MapScene scene;
    scene.width = 40;
    scene.height = 30;
    scene.scale = scale;
    scene.areas = {{Feature::Land, {{0, 0}, {40, 0}, {40, 30}, {0, 30}}, ""},
                   {Feature::Park, {{4, 4}, {14, 4}, {14, 14}, {4, 14}}, "Park"},
                   {Feature::Water, {{26, 4}, {36, 4}, {36, 14}, {26, 14}}, "Lake"}};
    // Both lines start 5 points outside the map, so those ends do not show. The avenue stops at y
    // = 18, above the street's outline, which begins at 22 - 2 - 1 = 19 with the first weights the
    // test sets.
    scene.lines = {{Feature::Local, {{-5, 22}, {45, 22}}, "Street", 0},
                   {Feature::Arterial, {{20, -5}, {20, 18}}, "Avenue", 0}};
    return scene;
}

TEST(MapDrawing, PaintsEachPartInItsElementsColourWidthAndVisibility) {
    MapLook look = distinctLook();
    // Weights are in points: the fill's is the full width of the line, the stroke's is the outline
    // added on each side of it.
    look.style.at(Feature::Local, Element::Fill).weight = 4;
    look.style.at(Feature::Local, Element::Stroke).weight = 1;
    look.style.at(Feature::Arterial, Element::Fill).weight = 2;
    look.style.at(Feature::Arterial, Element::Stroke).weight = 1;
    const auto colour = [&](Feature f, Element e) {
        return hexFromRgb(look.style.at(f, e).colour);
    };

    MapPicture picture = drawMap(handMadeScene(2), look);
    ASSERT_EQ(picture.width, 80u);
    ASSERT_EQ(picture.height, 60u);
    // At scale 2 these three samples are the points (2, 28), below the street, (9, 9), the middle
    // of the park, and (31, 9), the middle of the lake.
    EXPECT_EQ(hexAt(picture, 4, 56), colour(Feature::Land, Element::Fill));
    EXPECT_EQ(hexAt(picture, 18, 18), colour(Feature::Park, Element::Fill));
    EXPECT_EQ(hexAt(picture, 62, 18), colour(Feature::Water, Element::Fill));
    // The street: 4 points of fill (8 pixels, rows 40...47) inside 1 point of outline a side.
    EXPECT_EQ(hexAt(picture, 10, 44), colour(Feature::Local, Element::Fill));
    EXPECT_EQ(hexAt(picture, 10, 40), colour(Feature::Local, Element::Fill));
    EXPECT_EQ(hexAt(picture, 10, 38), colour(Feature::Local, Element::Stroke));
    EXPECT_EQ(hexAt(picture, 10, 49), colour(Feature::Local, Element::Stroke));
    EXPECT_EQ(hexAt(picture, 10, 51), colour(Feature::Land, Element::Fill));
    // The avenue's centre lies at column 40. Its 2 points of fill cover columns 38 to 41, and 1
    // point of outline puts columns 36 and 37 in the stroke's colour.
    EXPECT_EQ(hexAt(picture, 40, 10), colour(Feature::Arterial, Element::Fill));
    EXPECT_EQ(hexAt(picture, 37, 10), colour(Feature::Arterial, Element::Stroke));

    // Hidden water shows the land under it; a simplified street loses its outline and half its
    // width; a wider weight widens it.
    MapLook changed = look;
    changed.style.at(Feature::Water, Element::Fill).visibility = Visibility::Off;
    changed.style.at(Feature::Local, Element::Fill).visibility = Visibility::Simplified;
    MapPicture simplified = drawMap(handMadeScene(2), changed);
    EXPECT_EQ(hexAt(simplified, 62, 18), colour(Feature::Land, Element::Fill));
    EXPECT_EQ(pixelsOf(simplified, look.style.at(Feature::Local, Element::Stroke).colour), 0u);
    EXPECT_EQ(hexAt(simplified, 10, 44), colour(Feature::Local, Element::Fill));
    // Half of 4 points is 2, so the fill shrinks to rows 42 to 45, and row 40, which was fill
    // before, now shows land.
    EXPECT_EQ(hexAt(simplified, 10, 40), colour(Feature::Land, Element::Fill));
    std::size_t full = pixelsOf(picture, look.style.at(Feature::Local, Element::Fill).colour);
    std::size_t half = pixelsOf(simplified, look.style.at(Feature::Local, Element::Fill).colour);
    // Over 80 columns, full should be about 8 * 80 = 640 and half about 320. The tolerance is 15 %
    // of full, about 96 pixels.
    EXPECT_NEAR(static_cast<double>(half), full / 2.0, full * 0.15);

    // Starts again from the first look, so the hidden water and the simplified street do not carry
    // over. Twice the weight should give about 1280 pixels where 640 were; the check asks for more
    // than 960.
    changed = look;
    changed.style.at(Feature::Local, Element::Fill).weight = 8;
    EXPECT_GT(pixelsOf(drawMap(handMadeScene(2), changed),
                       look.style.at(Feature::Local, Element::Fill).colour),
              full * 3 / 2);
}

TEST(MapDrawing, LabelsTakeTheirTextAndHaloColoursAndInversionComplementsEverything) {
    MapScene scene = generateScene("com.example.Labels", 240, 180, 2);
    MapLook look = distinctLook();
    for (std::size_t f = 0; f < kFeatureCount; ++f) {
        look.style.elements[f][index(Element::TextFill)].colour = rgb(0xff00ff);
        look.style.elements[f][index(Element::TextStroke)].colour = rgb(0x00ffff);
    }
    MapPicture picture = drawMap(scene, look);
    EXPECT_GT(pixelsOf(picture, rgb(0xff00ff)), 200u) << "glyphs";
    EXPECT_GT(pixelsOf(picture, rgb(0x00ffff)), 200u) << "halos";

    MapLook hidden = look;
    for (std::size_t f = 0; f < kFeatureCount; ++f) {
        hidden.style.elements[f][index(Element::TextFill)].visibility = Visibility::Simplified;
        hidden.style.elements[f][index(Element::TextStroke)].visibility = Visibility::Off;
    }
    MapPicture unlabelled = drawMap(scene, hidden);
    EXPECT_EQ(pixelsOf(unlabelled, rgb(0xff00ff)), 0u) << "simplified labels lose their text";
    EXPECT_EQ(pixelsOf(unlabelled, rgb(0x00ffff)), 0u);
    EXPECT_GT(pixelsOf(unlabelled, look.style.at(Feature::Station, Element::Icon).colour), 10u)
        << "and keep their icons";

    MapLook inverted = look;
    inverted.inverted = true;
    MapPicture negative = drawMap(scene, inverted);
    ASSERT_EQ(negative.rgba.size(), picture.rgba.size());
    // Each pixel takes four bytes. ASSERT stops at the first mismatch, where EXPECT could report
    // one for each of 480 * 360 pixels.
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
        ASSERT_EQ(negative.rgba[i], 255 - picture.rgba[i]) << i;
        ASSERT_EQ(negative.rgba[i + 1], 255 - picture.rgba[i + 1]) << i;
        // Alpha must not be complemented: 255 - 255 = 0 would make the picture fully transparent.
        ASSERT_EQ(negative.rgba[i + 3], 255) << "alpha stays";
    }
    // Magenta 0xff00ff complements to 0x00ff00, so finding green shows that the inversion is
    // applied after the text is painted or to the text's colours too.
    EXPECT_GT(pixelsOf(negative, rgb(0x00ff00)), 200u) << "labels inverted too";
}

}  // namespace
