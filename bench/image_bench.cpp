// The dominant-colour analysis against its literal form and on noise, and the all-white test
// against a plain scan of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/uikit/UIImage.h"
#include "tests/tweakutils/main_colours_literal.h"
#include "tests/tweakutils/noise_image.h"
#include "tests/tweakutils/photo_like_image.h"
#include "tweakutils/UIColor+Kestrane.h"

namespace {

objc::Ref<UIImage> photoLike() {
    return UIImage::imageWithCGImage(testimages::photoLikeImage(100, 100).get());
}

void BM_MainColours(benchmark::State& state) {
    auto image = photoLike();
    const auto detail = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(UIColorKestrane::mainColoursInImage(image.get(), detail));
}
BENCHMARK(BM_MainColours)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The worst content for the fine level: 100×100 uniform noise forms nearly every triple of the
// cube (18.8 million), each a few times.
void BM_MainColoursNoise(benchmark::State& state) {
    auto image = UIImage::imageWithCGImage(testimages::noiseImage(100, 100).get());
    const auto detail = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(UIColorKestrane::mainColoursInImage(image.get(), detail));
}
BENCHMARK(BM_MainColoursNoise)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_MainColoursLiteral(benchmark::State& state) {
    auto image = photoLike();
    const auto detail = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(literal::mainColoursInImage(image.get(), detail));
}
BENCHMARK(BM_MainColoursLiteral)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// The literal fine level takes many seconds: one iteration is enough to compare.
BENCHMARK(BM_MainColoursLiteral)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

constexpr std::size_t kWhiteSide = 2048;

objc::Ref<UIImage> white() {
    std::vector<std::uint8_t> bytes(kWhiteSide * kWhiteSide * 4, 255);
    CGDataProviderPtr provider(
        CGDataProviderCreateWithData(nullptr, bytes.data(), bytes.size(), nullptr));
    CGImagePtr bitmap(CGImageCreate(kWhiteSide, kWhiteSide, 8, 32, kWhiteSide * 4,
                                    CGColorSpaceCreateDeviceRGB(), kCGImageAlphaPremultipliedLast,
                                    provider.get(), nullptr, false, kCGRenderingIntentDefault));
    return UIImage::imageWithCGImage(bitmap.get());
}

void BM_ImageIsAllWhite(benchmark::State& state) {
    auto image = white();
    for (auto _ : state) benchmark::DoNotOptimize(UIColorKestrane::imageIsAllWhite(image.get()));
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * kWhiteSide * kWhiteSide * 4));
}
BENCHMARK(BM_ImageIsAllWhite)->Unit(benchmark::kMillisecond);

// The baseline: compare the same bytes against a row of white, memcmp by memcmp.
void BM_ImageIsAllWhiteMemcmpBaseline(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes(kWhiteSide * kWhiteSide * 4, 255);
    const std::vector<std::uint8_t> whiteRow(kWhiteSide * 4, 255);
    for (auto _ : state) {
        bool allWhite = true;
        for (std::size_t y = 0; y < kWhiteSide && allWhite; ++y)
            allWhite = std::memcmp(bytes.data() + y * whiteRow.size(), whiteRow.data(),
                                   whiteRow.size()) == 0;
        benchmark::DoNotOptimize(allWhite);
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * kWhiteSide * kWhiteSide * 4));
}
BENCHMARK(BM_ImageIsAllWhiteMemcmpBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
