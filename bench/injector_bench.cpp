// The injector's cost on a map: a replaced method while night mode is off against the method
// it replaced, and the night style built anew, as every call while on builds it.
#include <benchmark/benchmark.h>

#include "injector/Duskveil.h"
#include "injector/night_builders.h"
#include "sim/maps/map_classes.h"

namespace {

void layoutSubviews(id, SEL) {
    benchmark::ClobberMemory();
}

// "MKMapView" here is a bare class whose layoutSubviews does nothing, so the figures show
// only what the replacement adds; "PlainMapView" keeps the method unreplaced.
struct Installed {
    Installed() {
        for (const char* name : {"MKMapView", "PlainMapView"}) {
            Class cls =
                objc::registerClass(name, NSObject::staticClass(), objc::factoryFor<NSObject>());
            objc::addMethod<void>(cls, "layoutSubviews", layoutSubviews);
        }
        sim::maps::registerMapClass("GMSMapStyle");
        duskveil::installHookTable(duskveil::hookTable());
        duskveil::nightModeState.nightMode.store(false);
    }
};
const Installed& installed() {
    static Installed once;
    return once;
}

void BM_LayoutSubviewsOriginal(benchmark::State& state) {
    installed();
    auto view = objc::createInstance(objc_getClass("PlainMapView"));
    SEL layout = objc::sel("layoutSubviews");
    for (auto _ : state) objc::send<void>(view, layout);
}
BENCHMARK(BM_LayoutSubviewsOriginal);

void BM_LayoutSubviewsReplacedWhileOff(benchmark::State& state) {
    installed();
    auto view = objc::createInstance(objc_getClass("MKMapView"));
    SEL layout = objc::sel("layoutSubviews");
    for (auto _ : state) objc::send<void>(view, layout);
}
BENCHMARK(BM_LayoutSubviewsReplacedWhileOff);

void BM_BuildNightStyle(benchmark::State& state) {
    installed();
    for (auto _ : state) benchmark::DoNotOptimize(duskveil::buildNightStyle());
}
BENCHMARK(BM_BuildNightStyle);

}  // namespace
