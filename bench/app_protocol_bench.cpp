// The app host's costs per line and per picture: parsing a line, answering it in a session
// against a real map stand-in, and drawing and encoding a map's picture.
#include <benchmark/benchmark.h>

#include "sim/apps/protocol/command_parser.h"
#include "sim/apps/protocol_session.h"
#include "sim/maps/drawing/contact_sheet.h"
#include "sim/maps/drawing/map_picture.h"
#include "sim/maps/drawing/synthetic_map.h"
#include "sim/maps/map_classes.h"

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

void BM_DrawMapPicture(benchmark::State& state) {
    for (auto _ : state) {
        sim::maps::drawing::MapPicture picture =
            sim::maps::drawing::drawSyntheticMap({sim::maps::drawing::nightPalette()});
        benchmark::DoNotOptimize(picture.rgba.data());
    }
}
BENCHMARK(BM_DrawMapPicture)->Unit(benchmark::kMillisecond);

void BM_EncodeMapPicture(benchmark::State& state) {
    sim::maps::drawing::MapPicture picture =
        sim::maps::drawing::drawSyntheticMap({sim::maps::drawing::dayPalette()});
    for (auto _ : state) {
        auto png = sim::maps::drawing::encodePng(picture);
        benchmark::DoNotOptimize(png);
    }
}
BENCHMARK(BM_EncodeMapPicture)->Unit(benchmark::kMillisecond);

// The demo's contact sheet: eight rows of four 240x180 looks, a header and the rows' labels
// drawn as text, then the whole sheet encoded as PNG.
void BM_DrawContactSheet(benchmark::State& state) {
    using namespace sim::maps::drawing;
    MapPicture day = drawSyntheticMap({dayPalette()});
    MapPicture night = drawSyntheticMap({nightPalette()});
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
    MapPicture day = drawSyntheticMap({dayPalette()});
    std::vector<SheetRow> rows(8, SheetRow{"Maps", "MKMapView", {&day, &day, &day, &day}});
    MapPicture sheet = labelledContactSheet({"day", "night", "Noctis off", "Noctis on"}, rows);
    for (auto _ : state) {
        auto png = encodePng(sheet);
        benchmark::DoNotOptimize(png);
    }
}
BENCHMARK(BM_EncodeContactSheet)->Unit(benchmark::kMillisecond);

}  // namespace
