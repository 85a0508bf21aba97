// The app host's costs per line and per picture: parsing a line, answering it in a session
// against a real map stand-in, and drawing and encoding a map's picture.
#include <benchmark/benchmark.h>

#include "sim/apps/protocol/command_parser.h"
#include "sim/apps/protocol_session.h"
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

}  // namespace
