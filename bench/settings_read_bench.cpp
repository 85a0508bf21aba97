// One read of the settings file, as every app does at start, against the same read with bare
// libplist (open, read, plist_from_memory, one lookup, free), and the checks made on the bytes
// before libplist parses them, alone.
#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <fstream>
#include <iterator>
#include <string>

#include "bench/app_root.h"
#include "bench/bare_read.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/PropertyListCheck.h"

namespace {

using bench::AppRoot;

void BM_ReadSettingsFile(benchmark::State& state) {
    AppRoot root;
    root.writeSettings(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            NSDictionary::dictionaryWithContentsOfFile(duskveil::kSettingsPath));
}
BENCHMARK(BM_ReadSettingsFile);

void BM_LibplistReadBaseline(benchmark::State& state) {
    AppRoot root;
    root.writeSettings(true);
    const std::string file = root.hostSettingsFile().string();
    const std::string key = std::string(duskveil::kPerAppKeyPrefix) + bench::kAppIdentifier;
    std::string bytes;
    for (auto _ : state) {
        plist_t settings = bench::readPropertyListBare(file, bytes);
        std::uint8_t on = 0;
        if (plist_t value = ::plist_dict_get_item(settings, key.c_str()))
            ::plist_get_bool_val(value, &on);
        benchmark::DoNotOptimize(on);
        ::plist_free(settings);
    }
}
BENCHMARK(BM_LibplistReadBaseline);

// The check made before libplist parses the same file's bytes: for this XML file, the scan of
// its tags for depth and for integer and date texts libplist would change.
void BM_PropertyListCheck(benchmark::State& state) {
    AppRoot root;
    root.writeSettings(true);
    std::ifstream in(root.hostSettingsFile(), std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            foundation::detail::checkXmlPropertyList(bytes, foundation::kMaxPropertyListDepth));
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_PropertyListCheck);

// The same settings as a binary document: the walk of its object table for depth, cycles and
// expanded size.
void BM_PropertyListCheckBinary(benchmark::State& state) {
    AppRoot root;
    root.writeSettings(true);
    auto settings = NSDictionary::dictionaryWithContentsOfFile(duskveil::kSettingsPath);
    const std::string bytes = foundation::binaryPropertyList(settings.get());
    const foundation::detail::PropertyListLimits limits{foundation::kMaxPropertyListDepth,
                                                        foundation::kMaxPropertyListExpandedValues};
    for (auto _ : state)
        benchmark::DoNotOptimize(foundation::detail::checkBinaryPropertyList(bytes, limits));
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_PropertyListCheckBinary);

}  // namespace
