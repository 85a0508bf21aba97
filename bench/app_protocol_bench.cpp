// The app host's costs per line and per picture: parsing a line, answering it in a session
// against a real map stand-in, drawing and encoding a map's picture, and applying a style.
#include <benchmark/benchmark.h>

#include "injector/night_style.h"
#include "sim/apps/protocol/command_parser.h"
#include "sim/apps/protocol_session.h"
#include "sim/apps/screen/screen_picture.h"
#include "sim/maps/drawing/contact_sheet.h"
#include "sim/maps/drawing/google_style.h"
#include "sim/maps/drawing/map_drawing.h"
#include "sim/maps/drawing/map_picture.h"
#include "sim/maps/drawing/quick_png.h"
#include "sim/maps/map_classes.h"
#include "sim/maps/toolkits/google_maps.h"

namespace {

void BM_ParseSendLine(benchmark::State& state) {
    for (auto _ : state) {
        auto result = sim::apps::parseCommand("send v12 setMapScheme: \"normal.day\"");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ParseSendLine);

void BM_SessionAnswersASend(benchmark::State& state) {
    sim::maps::registerMapClass("MKMapView");
    sim::apps::ProtocolSession session{sim::apps::SessionServices{}};
    session.answer("new MKMapView");
    for (auto _ : state) {
        std::string line = session.answerLine("send v1 _setShowsNightMode: YES");
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(BM_SessionAnswersASend);

// One map at the demo's size (240x180 points at scale 1): its scene, generated once as an app
// keeps it, drawn with every layer and label in a night look, then that picture encoded.
const sim::maps::drawing::MapScene& demoScene() {
    static const sim::maps::drawing::MapScene scene = sim::maps::drawing::generateScene(
        "com.apple.Maps", sim::maps::drawing::kSnapshotWidth, sim::maps::drawing::kSnapshotHeight);
    return scene;
}

sim::maps::drawing::MapLook nightLook() {
    auto rules = sim::maps::drawing::parseStyleDocument(duskveil::NightStyleJSON);
    return sim::maps::drawing::styledLook(sim::maps::googleMapsDayLook(), rules.value());
}

void BM_DrawMapScene(benchmark::State& state) {
    const sim::maps::drawing::MapLook look = nightLook();
    for (auto _ : state) {
        sim::maps::drawing::MapPicture picture = sim::maps::drawing::drawMap(demoScene(), look);
        benchmark::DoNotOptimize(picture.rgba.data());
    }
}
BENCHMARK(BM_DrawMapScene)->Unit(benchmark::kMillisecond);

void BM_EncodeMapScene(benchmark::State& state) {
    sim::maps::drawing::MapPicture picture = sim::maps::drawing::drawMap(demoScene(), nightLook());
    for (auto _ : state) {
        auto png = sim::maps::drawing::encodePng(picture);
        benchmark::DoNotOptimize(png);
    }
}
BENCHMARK(BM_EncodeMapScene)->Unit(benchmark::kMillisecond);

// The night document parsed by the drawing's own reader and applied to every layer of a look,
// against BM_BuildNightStyle (the same document parsed by the GMSMapStyle class).
void BM_ApplyNightStyle(benchmark::State& state) {
    const sim::maps::drawing::MapLook day = sim::maps::googleMapsDayLook();
    for (auto _ : state) {
        auto parsed = sim::maps::drawing::parseStyleDocument(duskveil::NightStyleJSON);
        sim::maps::drawing::MapLook look = sim::maps::drawing::styledLook(day, parsed.value());
        benchmark::DoNotOptimize(look.style.elements.data());
    }
}
BENCHMARK(BM_ApplyNightStyle);

// One app's phone screen at scale 2 (780x1688: the status and title bars, both of the Google
// app's maps with their labels, the captions' text), its towns kept as the app keeps them;
// then that picture encoded.
sim::apps::ScreenContent googleScreen() {
    return {
        "com.google.Maps",
        "GoogleMaps",
        {{"GMSMapView", nightLook()}, {"GMSTilesEntityProvider", sim::maps::googleMapsDayLook()}},
        {}};
}

void BM_DrawPhoneScreen(benchmark::State& state) {
    const sim::apps::ScreenContent content = googleScreen();
    sim::apps::drawScreen(content, 2);  // the towns are made once, on the first frame
    for (auto _ : state) {
        sim::maps::drawing::MapPicture screen = sim::apps::drawScreen(content, 2);
        benchmark::DoNotOptimize(screen.rgba.data());
    }
}
BENCHMARK(BM_DrawPhoneScreen)->Unit(benchmark::kMillisecond);

void BM_EncodePhoneScreen(benchmark::State& state) {
    sim::maps::drawing::MapPicture screen = sim::apps::drawScreen(googleScreen(), 2);
    for (auto _ : state) {
        auto png = sim::maps::drawing::encodePng(screen);
        benchmark::DoNotOptimize(png);
    }
}
BENCHMARK(BM_EncodePhoneScreen)->Unit(benchmark::kMillisecond);

// The same screen as a screenshot writes it (the quick encoding), at scale 1 (what the console
// asks on a display of one pixel per point) and 2.
void BM_EncodePhoneScreenQuickly(benchmark::State& state) {
    sim::maps::drawing::MapPicture screen =
        sim::apps::drawScreen(googleScreen(), static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto png = sim::maps::drawing::encodePngQuickly(screen);
        benchmark::DoNotOptimize(png);
    }
}
BENCHMARK(BM_EncodePhoneScreenQuickly)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The demo's contact sheet: eight rows of four 240x180 looks, a header and the rows' labels
// drawn as text, then the whole sheet encoded as PNG.
void BM_DrawContactSheet(benchmark::State& state) {
    using namespace sim::maps::drawing;
    MapPicture day = drawMap(demoScene(), sim::maps::googleMapsDayLook());
    MapPicture night = drawMap(demoScene(), nightLook());
    std::vector<SheetRow> rows(
        8, SheetRow{"GoogleMaps", "GMSTilesEntityProvider", {&day, &night, &day, &night}});
    for (auto _ : state) {
        MapPicture sheet = labelledContactSheet({"day", "night", "Noctis off", "Noctis on"}, rows);
        benchmark::DoNotOptimize(sheet.rgba.data());
    }
}
BENCHMARK(BM_DrawContactSheet)->Unit(benchmark::kMillisecond);

void BM_EncodeContactSheet(benchmark::State& state) {
    using namespace sim::maps::drawing;
    MapPicture day = drawMap(demoScene(), sim::maps::googleMapsDayLook());
    std::vector<SheetRow> rows(8, SheetRow{"Maps", "MKMapView", {&day, &day, &day, &day}});
    MapPicture sheet = labelledContactSheet({"day", "night", "Noctis off", "Noctis on"}, rows);
    for (auto _ : state) {
        auto png = encodePng(sheet);
        benchmark::DoNotOptimize(png);
    }
}
BENCHMARK(BM_EncodeContactSheet)->Unit(benchmark::kMillisecond);

}  // namespace
