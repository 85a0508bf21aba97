// The utility library's colour, text and digest operations: what one call costs.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/commoncrypto/CommonDigest.h"
#include "tweakutils/NSAttributedString+color.h"
#include "tweakutils/NSString+MD5.h"
#include "tweakutils/UIColor+Kestrane.h"

namespace {

void BM_ColourFromHexString(benchmark::State& state) {
    auto text = NSString::string("#3366CC");
    for (auto _ : state) benchmark::DoNotOptimize(UIColorKestrane::kx_colorFromHexString(text));
}
BENCHMARK(BM_ColourFromHexString);

void BM_HexStringFromColour(benchmark::State& state) {
    // The channels are those of #3366CC: 0x33 / 255 = 0.2, 0x66 / 255 = 0.4 and 0xCC / 255 = 0.8,
    // so this converts back the colour that BM_ColourFromHexString parses.
    auto colour = UIColor::colorWithRed(0.2, 0.4, 0.8, 1);
    for (auto _ : state) benchmark::DoNotOptimize(UIColorKestrane::kx_hexStringFromColor(colour));
}
BENCHMARK(BM_HexStringFromColour);

void BM_OffsetColour(benchmark::State& state) {
    auto colour = UIColor::colorWithRed(0.2, 0.4, 0.8, 1);
    for (auto _ : state) benchmark::DoNotOptimize(UIColorKestrane::offsetColor(colour));
}
BENCHMARK(BM_OffsetColour);

void BM_LighterColour(benchmark::State& state) {
    auto colour = UIColor::colorWithRed(0.2, 0.4, 0.8, 1);
    for (auto _ : state) benchmark::DoNotOptimize(UIColorKestrane::lighterColor(colour));
}
BENCHMARK(BM_LighterColour);

// A text of `range(0)` runs of 8 characters, each with its own font and colour.
void BM_ReplaceColorsWith(benchmark::State& state) {
    auto text = objc::make<NSMutableAttributedString>();
    for (int run = 0; run < state.range(0); ++run) {
        // A new dictionary for each run, so that setting one run's font and colour cannot alter
        // those of a run already appended.
        auto attributes = NSMutableDictionary::dictionary();
        attributes->setObject(NSString::string("Font" + std::to_string(run % 3)),
                              foundation::NSFontAttributeName);
        // The white level steps through 0, 1/7 … 6/7; dividing by 7.0 keeps the fraction that an
        // integer division would drop. Neighbouring runs differ in both font and colour, so equal
        // attributes never join two of them; a pair comes back only after 21 runs (run 21 matches
        // run 0).
        attributes->setObject(UIColor::colorWithWhite(run % 7 / 7.0, 1),
                              foundation::NSForegroundColorAttributeName);
        text->appendAttributedString(objc::make<NSAttributedString>()->initWithString(
            NSString::string("8 chars "), attributes));
    }
    // Built and copied once, outside the timed loop: each iteration passes this same receiver and
    // colour.
    auto receiver = text->copy();
    auto colour = UIColor::colorWithRed(0.9, 0.1, 0.2, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(NSAttributedStringColor::replaceColorsWith(receiver, colour));
    }
    // An item is one run, so the rates for 1 and 64 runs compare the cost per run.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReplaceColorsWith)->Arg(1)->Arg(64);

void BM_MD5(benchmark::State& state) {
    auto text = NSString::string(std::string(static_cast<std::size_t>(state.range(0)), 'k'));
    for (auto _ : state) benchmark::DoNotOptimize(NSStringMD5::MD5(text));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
// With MD5's padding, 32 bytes fit in a single 64-byte block, which shows the fixed cost of a
// call; 4096 bytes take 65 blocks, where hashing dominates.
BENCHMARK(BM_MD5)->Arg(32)->Arg(4096);

// The streaming digest as `duskveil md5 --stdin` and `--file` run it: blocks of 256 KiB into
// one context. Its bytes per second compare with md5sum's on the same machine.
void BM_MD5Stream(benchmark::State& state) {
    // One block is fed again and again, so the input stays at 256 KiB of memory however many
    // blocks are hashed.
    const std::string block(std::size_t{1} << 18, 'k');
    const std::int64_t blocks = state.range(0);
    unsigned char digest[CC_MD5_DIGEST_LENGTH];
    for (auto _ : state) {
        // Final ends a digest, so each iteration initialises its own context before the first
        // update.
        CC_MD5_CTX context;
        CC_MD5_Init(&context);
        for (std::int64_t i = 0; i < blocks; ++i)
            CC_MD5_Update(&context, block.data(), static_cast<CC_LONG>(block.size()));
        CC_MD5_Final(digest, &context);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * blocks * static_cast<std::int64_t>(block.size()));
}
BENCHMARK(BM_MD5Stream)->Arg(64)->Unit(benchmark::kMillisecond);  // 16 MiB per iteration

}  // namespace
