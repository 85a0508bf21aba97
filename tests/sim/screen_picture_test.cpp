// An app's phone screen: its size at each scale, where its maps go, a status bar that is the
// same on every screen, a title bar of the app's own, and the page Mail and Safari make of a
// URL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/apps/screen/screen_page.h"
#include "sim/apps/screen/screen_picture.h"
#include "sim/maps/toolkits/google_maps.h"
#include "sim/maps/toolkits/mapkit.h"

namespace {

using sim::apps::drawScreen;
using sim::apps::mapFrame;
using sim::apps::PageLine;
using sim::apps::ScreenContent;
using sim::maps::drawing::MapPicture;

// The rows [top, bottom) of a picture, in points at the scale.
std::vector<std::uint8_t> band(const MapPicture& picture, double top, double bottom, int scale) {
    // Only the row is scaled, as picture.width is in pixels already. At scale 2 with a width of
    // 780, top = 10 is row 20 and starts at byte 20 * 780 * 4 = 62400. The product is a double cut
    // to a whole offset, so top * scale must be a whole row; otherwise the band would start in the
    // middle of one.
    auto from = picture.rgba.begin() + static_cast<std::ptrdiff_t>(top * scale * picture.width * 4);
    auto to =
        picture.rgba.begin() + static_cast<std::ptrdiff_t>(bottom * scale * picture.width * 4);
    return {from, to};
}

// Counts dark pixels by their first byte, red, stepping four bytes at a time. Each comparison adds
// 1 or 0. The input must begin on a pixel, as a band does, or the bytes read would belong to
// another channel.
std::size_t inkIn(const std::vector<std::uint8_t>& pixels) {
    std::size_t ink = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) ink += pixels[i] < 128;
    return ink;
}

TEST(PhoneScreen, IsAPortraitPhoneAtEachScaleWithItsMapsFillingTheRest) {
    const ScreenContent maps{
        "com.apple.Maps", "Maps", {{"MKMapView", sim::maps::mapKitLook(false)}}, {}};
    for (int scale : {1, 2, 3}) {
        MapPicture screen = drawScreen(maps, scale);
        EXPECT_EQ(screen.width, 390u * scale);
        EXPECT_EQ(screen.height, 844u * scale);
        // One pixel in from the top left is outside the rounded corner and so is black. The bytes
        // are promoted to int before they are added, so the sum is 0 only if all three are 0.
        const std::uint8_t* corner = screen.pixel(1, 1);
        EXPECT_EQ(corner[0] + corner[1] + corner[2], 0) << "the screen's corners are round";
    }
    EXPECT_EQ(drawScreen(maps, 7).width, 780u) << "a scale out of range draws at 2";

    // The arguments are the map's index and the number of maps. A single map starts under the
    // status bar, title bar and its own caption, and ends where the home bar begins.
    const auto one = mapFrame(0, 1);
    EXPECT_EQ(one.width, 390);
    EXPECT_EQ(one.top,
              sim::apps::kStatusBarHeight + sim::apps::kTitleBarHeight + sim::apps::kCaptionHeight);
    EXPECT_EQ(one.top + one.height, 844 - sim::apps::kHomeBarHeight);
    const auto upper = mapFrame(0, 2), lower = mapFrame(1, 2);
    // The lower map's caption must fit between the two frames, so its height is added to the upper
    // map's end. The 1e-9 allows for rounding in the division of the space.
    EXPECT_LE(upper.top + upper.height + sim::apps::kCaptionHeight, lower.top + 1e-9)
        << "two maps share the screen, one above the other";
    EXPECT_NEAR(upper.height, lower.height, 1e-9);
    EXPECT_LE(lower.top + lower.height, 844 - sim::apps::kHomeBarHeight);
}

TEST(PhoneScreen, TheStatusBarIsTheSameEverywhereAndTheTitleIsTheApps) {
    const ScreenContent maps{
        "com.apple.Maps", "Maps", {{"MKMapView", sim::maps::mapKitLook(true)}}, {}};
    const ScreenContent google{"com.google.Maps",
                               "GoogleMaps",
                               {{"GMSMapView", sim::maps::googleMapsDayLook()},
                                {"GMSTilesEntityProvider", sim::maps::googleMapsDayLook()}},
                               {}};
    // `a` and `again` come from the same content and must match byte for byte; a clock or counter
    // in the drawing would break this. `b` differs in app, title and maps, so the bands that
    // differ from `a` are the title bar and the area below it.
    const MapPicture a = drawScreen(maps, 2), again = drawScreen(maps, 2),
                     b = drawScreen(google, 2);
    EXPECT_EQ(a.rgba, again.rgba) << "one state, one picture";
    EXPECT_EQ(band(a, 0, sim::apps::kStatusBarHeight, 2),
              band(b, 0, sim::apps::kStatusBarHeight, 2));
    EXPECT_GT(inkIn(band(a, 0, sim::apps::kStatusBarHeight, 2)), 300u) << "the time and battery";
    const double titleBottom = sim::apps::kStatusBarHeight + sim::apps::kTitleBarHeight;
    EXPECT_NE(band(a, sim::apps::kStatusBarHeight, titleBottom, 2),
              band(b, sim::apps::kStatusBarHeight, titleBottom, 2));
    EXPECT_NE(band(a, titleBottom, 700, 2), band(b, titleBottom, 700, 2));
}

TEST(PhoneScreen, MailAndSafariShowTheirLastURLAsAPage) {
    // The two contents differ only in the URL, so extra ink under the title bar can come only from
    // the page.
    const ScreenContent none{"com.apple.mobilemail", "Mail", {}, {}};
    const ScreenContent mail{"com.apple.mobilemail", "Mail", {}, "mailto:a@b.c?subject=Hi"};
    const MapPicture empty = drawScreen(none, 1), message = drawScreen(mail, 1);
    const double top = sim::apps::kStatusBarHeight + sim::apps::kTitleBarHeight;
    // The margin of 100 dark pixels asks for lines of text and not just a few changed pixels.
    EXPECT_GT(inkIn(band(message, top, 300, 1)), inkIn(band(empty, top, 300, 1)) + 100);
}

struct PageCase {
    const char* url;
    const char* addressBar;
    std::vector<std::string> lines;
};

class Pages : public ::testing::TestWithParam<PageCase> {};

TEST_P(Pages, ReadTheURLAsItsAppWould) {
    const PageCase& c = GetParam();
    sim::apps::Page page = sim::apps::pageOf(std::string(c.url));
    EXPECT_EQ(page.addressBar, c.addressBar);
    std::vector<std::string> lines;
    // Only the text of each line is compared, in order.
    for (const PageLine& line : page.lines) lines.push_back(line.text);
    EXPECT_EQ(lines, c.lines);
}

// The second case covers most of the mailto rules: the scheme and field names match in any letter
// case, %40 becomes @, and %0A in the body starts a new line. Cc is shown before the subject
// although it comes last in the URL. The first case shows that a missing subject still has its
// empty line, while a missing cc has none.
INSTANTIATE_TEST_SUITE_P(
    PhoneScreen, Pages,
    ::testing::Values(
        PageCase{"mailto:a@b.c", "New Message", {"To: a@b.c", "Subject: "}},
        PageCase{
            "MAILTO:support%40duskveil.example?Subject=Night%20mode&body=Line%20one%0Atwo&cc=x@y.z",
            "New Message",
            {"To: support@duskveil.example", "Cc: x@y.z", "Subject: Night mode", "Line one",
             "two"}},
        PageCase{"https://example.com/a%20b?q=1",
                 "example.com",
                 {"example.com", "https://example.com/a b?q=1"}},
        PageCase{
            "cydia://package/com.example", "package", {"package", "cydia://package/com.example"}}));

TEST(PhoneScreen, NoURLYetAndMalformedEscapes) {
    sim::apps::Page page = sim::apps::pageOf(std::nullopt);
    ASSERT_EQ(page.lines.size(), 1u);
    EXPECT_EQ(page.lines[0].text, "No URL yet");
    // An escape that is not a percent sign and two hex digits stays as written: "100%" ends too
    // early, "%zz" has no hex digits and "%4" has one. Valid ones become single bytes, with
    // lower-case digits accepted, so "%e2%9c%93" yields the three UTF-8 bytes of one character.
    for (auto [in, out] : {std::pair{"100%", "100%"}, std::pair{"%zz%4", "%zz%4"},
                           std::pair{"%41%42", "AB"}, std::pair{"%e2%9c%93", "\xe2\x9c\x93"}})
        EXPECT_EQ(sim::apps::percentDecoded(in), out) << in;
}

}  // namespace
