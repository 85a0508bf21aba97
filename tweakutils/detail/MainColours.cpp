#include "tweakutils/detail/MainColours.h"

#include "tweakutils/detail/MainColoursGrid.h"
#include "tweakutils/detail/SlabFilter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <utility>

namespace UIColorKestrane::detail {
namespace {

// A triple packed as red << 18 | green << 9 | blue: every channel fits 9 bits (at most 510),
// and packed keys order exactly as (red, green, blue) ascending.
constexpr int kChannelBits = 9;
constexpr std::uint32_t kChannelMask = (1u << kChannelBits) - 1;

constexpr std::uint32_t pack(int r, int g, int b) {
    return (static_cast<std::uint32_t>(r) << (2 * kChannelBits)) |
           (static_cast<std::uint32_t>(g) << kChannelBits) | static_cast<std::uint32_t>(b);
}

struct Entry {
    std::uint32_t key;
    std::uint32_t count;
};

// ---- counting, dense: every formed triple, in ascending order (SlabFilter.h) ----

std::vector<Entry> countBySlabs(const std::vector<Pixel>& pixels, int spread) {
    std::vector<Entry> entries;
    entries.reserve(pixels.size() * 64);
    filterBySlabs(
        pixels, spread, [&entries](int r, int g, int bLo, int bHi, const std::int32_t* counts) {
            for (int b = bLo; b <= bHi; ++b)
                if (counts[b] != 0)
                    entries.push_back({pack(r, g, b), static_cast<std::uint32_t>(counts[b])});
        });
    return entries;
}

// ---- counting, sparse: candidates into a flat open-addressing table ----

struct ValueRun {
    int value;
    std::uint32_t times;
};

// The distinct values one byte forms, with how often each.
int candidateValues(int c, int spread, std::array<ValueRun, 512>& out) {
    int n = 0;
    if (c - spread <= 0) out[n++] = {0, static_cast<std::uint32_t>(spread - c + 1)};
    for (int v = std::max(1, c - spread); v <= c + spread; ++v) out[n++] = {v, 1};
    return n;
}

class FlatCounts {
  public:
    explicit FlatCounts(std::size_t expected) {
        std::size_t capacity = std::bit_ceil(std::max<std::size_t>(16, expected * 2));
        slots_.assign(capacity, {kEmpty, 0});
        mask_ = capacity - 1;
    }
    void add(std::uint32_t key, std::uint32_t times) {
        std::size_t i = (key * 0x9E3779B1u) & mask_;
        while (slots_[i].key != key) {
            if (slots_[i].key == kEmpty) {
                slots_[i].key = key;
                break;
            }
            i = (i + 1) & mask_;
        }
        slots_[i].count += times;
    }
    std::vector<Entry> entries() const {
        std::vector<Entry> out;
        for (const Entry& e : slots_)
            if (e.key != kEmpty) out.push_back(e);
        return out;
    }

  private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    std::vector<Entry> slots_;
    std::size_t mask_ = 0;
};

// A stable LSD radix sort of entries by a key the caller derives, `bits` wide.
template <class KeyOf>
void radixSort(std::vector<Entry>& entries, int bits, KeyOf keyOf) {
    constexpr int kDigitBits = 12;
    constexpr std::size_t kBuckets = 1u << kDigitBits;
    std::vector<Entry> scratch(entries.size());
    std::vector<std::size_t> offsets(kBuckets);
    for (int shift = 0; shift < bits; shift += kDigitBits) {
        std::fill(offsets.begin(), offsets.end(), 0);
        for (const Entry& e : entries) ++offsets[(keyOf(e) >> shift) & (kBuckets - 1)];
        std::size_t total = 0;
        for (std::size_t& o : offsets) total += std::exchange(o, total);
        for (const Entry& e : entries) scratch[offsets[(keyOf(e) >> shift) & (kBuckets - 1)]++] = e;
        entries.swap(scratch);
    }
}

// Largest count first, stable: a counting sort when the counts are small, else a radix sort.
void orderByCount(std::vector<Entry>& entries, std::uint32_t maxCount) {
    const auto rank = [maxCount](const Entry& e) { return maxCount - e.count; };
    if (maxCount >= (1u << 16)) {
        radixSort(entries, std::bit_width(maxCount), rank);
        return;
    }
    std::vector<std::size_t> offsets(static_cast<std::size_t>(maxCount) + 2, 0);
    for (const Entry& e : entries) ++offsets[rank(e) + 1];
    for (std::size_t i = 1; i < offsets.size(); ++i) offsets[i] += offsets[i - 1];
    std::vector<Entry> ordered(entries.size());
    for (const Entry& e : entries) ordered[offsets[rank(e)]++] = e;
    entries.swap(ordered);
}

std::vector<Entry> countDirectly(const std::vector<Pixel>& pixels, int spread, double distinct) {
    // Identical pixels form identical candidates: count each distinct colour once, weighted.
    std::vector<std::uint32_t> colours;
    colours.reserve(pixels.size());
    for (const Pixel& p : pixels) colours.push_back(pack(p.r, p.g, p.b));
    std::sort(colours.begin(), colours.end());
    FlatCounts table(static_cast<std::size_t>(distinct));
    std::array<ValueRun, 512> reds, greens, blues;
    for (std::size_t i = 0; i < colours.size();) {
        std::size_t j = i;
        while (j < colours.size() && colours[j] == colours[i]) ++j;
        const auto weight = static_cast<std::uint32_t>(j - i);
        const std::uint32_t c = colours[i];
        const int nr = candidateValues(static_cast<int>(c >> 18), spread, reds);
        const int ng = candidateValues(static_cast<int>((c >> 9) & kChannelMask), spread, greens);
        const int nb = candidateValues(static_cast<int>(c & kChannelMask), spread, blues);
        for (int r = 0; r < nr; ++r)
            for (int g = 0; g < ng; ++g) {
                const std::uint32_t rg = weight * reds[r].times * greens[g].times;
                const std::uint32_t base = pack(reds[r].value, greens[g].value, 0);
                for (int b = 0; b < nb; ++b) table.add(base | blues[b].value, rg * blues[b].times);
            }
        i = j;
    }
    std::vector<Entry> entries = table.entries();
    radixSort(entries, 3 * kChannelBits, [](const Entry& e) { return e.key; });
    return entries;
}

// ---- the walk ----

class KeptGrid {
  public:
    KeptGrid(int separation, int values)
        : separation_(separation),
          side_((values + separation) / (separation + 1)),
          cells_(static_cast<std::size_t>(side_) * side_ * side_) {
        // Cells by value, looked up rather than divided for (the walk asks for millions).
        cellByValue_.resize(static_cast<std::size_t>(values));
        for (int v = 0; v < values; ++v)
            cellByValue_[static_cast<std::size_t>(v)] = v / (separation + 1);
    }

    // True when no kept triple lies within the separation of (r, g, b) in every channel. Such a
    // triple's box holds (r, g, b), so it is listed in the cell of (r, g, b).
    bool isFree(int r, int g, int b, const std::vector<CountedTriple>& kept) const {
        for (int index : cells_[at(cellOf(r), cellOf(g), cellOf(b))]) {
            const CountedTriple& k = kept[static_cast<std::size_t>(index)];
            if (std::abs(k.red - r) <= separation_ && std::abs(k.green - g) <= separation_ &&
                std::abs(k.blue - b) <= separation_)
                return false;
        }
        return true;
    }
    // Lists a kept triple in every cell its separation box touches (at most 3 × 3 × 3).
    void keep(int r, int g, int b, int index) {
        for (int cr = cellOf(r - separation_); cr <= cellOf(r + separation_); ++cr)
            for (int cg = cellOf(g - separation_); cg <= cellOf(g + separation_); ++cg)
                for (int cb = cellOf(b - separation_); cb <= cellOf(b + separation_); ++cb)
                    cells_[at(cr, cg, cb)].push_back(index);
    }

  private:
    int cellOf(int v) const {
        return cellByValue_[static_cast<std::size_t>(
            std::clamp(v, 0, static_cast<int>(cellByValue_.size()) - 1))];
    }
    std::size_t at(int r, int g, int b) const {
        return (static_cast<std::size_t>(r) * side_ + g) * side_ + b;
    }
    int separation_, side_;
    std::vector<std::vector<int>> cells_;
    std::vector<int> cellByValue_;
};

}  // namespace

std::vector<CountedTriple> keptTriples(const std::uint8_t* rgba, std::size_t count, int spread,
                                       int separation, const CountingChoice& choice) {
    std::vector<Pixel> pixels(count);
    for (std::size_t i = 0; i < count; ++i)
        pixels[i] = {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]};
    if (pixels.empty()) return {};

    // Choose the cheaper count: filtering the bounding box, or forming every candidate.
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (const Pixel& p : pixels) {
        const int c[3] = {p.r, p.g, p.b};
        for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
    }
    double box = 1;
    for (int k = 0; k < 3; ++k) box *= hi[k] - lo[k] + 2.0 * spread + 1;
    const double side = 2.0 * spread + 1;
    const double direct = static_cast<double>(pixels.size()) * side * side * side;
    // Forming candidates one by one wins when there are few; its table holds at most this many.
    constexpr double kDirectLimit = 1 << 21;
    // A list of every formed triple (8 bytes each, and as much again to order it) for a box of
    // at most this many triples; a larger one is counted in a grid of bytes instead.
    constexpr double kListLimit = 1 << 20;
    CountingEngine engine = choice.engine;
    if (engine == CountingEngine::Automatic) {
        engine = direct <= kDirectLimit && direct <= 2 * box ? CountingEngine::Direct
                 : box <= kListLimit                         ? CountingEngine::Slabs
                                                             : CountingEngine::Grid;
    }
    if (engine == CountingEngine::Grid)
        return keptTriplesByGrid(pixels, spread, separation, choice.gridBandCells);
    std::vector<Entry> entries = engine == CountingEngine::Direct
                                     ? countDirectly(pixels, spread, std::min(direct, box))
                                     : countBySlabs(pixels, spread);

    // Largest count first; the radix sort is stable, so equal counts keep ascending colours.
    std::uint32_t maxCount = 0;
    for (const Entry& e : entries) maxCount = std::max(maxCount, e.count);
    orderByCount(entries, maxCount);

    std::vector<CountedTriple> kept;
    KeptGrid grid(separation, 256 + spread);
    for (const Entry& e : entries) {
        const int r = static_cast<int>(e.key >> 18),
                  g = static_cast<int>((e.key >> 9) & kChannelMask),
                  b = static_cast<int>(e.key & kChannelMask);
        if (!grid.isFree(r, g, b, kept)) continue;
        grid.keep(r, g, b, static_cast<int>(kept.size()));
        kept.push_back({r, g, b, e.count});
    }
    return kept;
}

}  // namespace UIColorKestrane::detail
