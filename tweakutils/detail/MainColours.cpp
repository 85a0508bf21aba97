#include "tweakutils/detail/MainColours.h"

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

struct Pixel {
    int r, g, b;
};

// The 1-D candidate kernel: how often value v is formed from byte c with the given spread.
// Value 0 collects every candidate that was raised from below 0.
inline std::uint32_t kernel(int c, int v, int spread) {
    if (v == 0) return c <= spread ? static_cast<std::uint32_t>(spread - c + 1) : 0;
    const int d = v - c;
    return d >= -spread && d <= spread ? 1 : 0;
}

// ---- counting, dense: the box filter one red slab at a time ----
//
// Along one channel a byte c forms value v once when |v − c| ≤ spread and v ≥ 1, and forms
// value 0 (spread − c + 1) times when c ≤ spread: a run of ones plus a spike at 0. Across green
// and blue a pixel's counts are therefore at most four weighted rectangles, which a summed-area
// (difference) table adds with four corner updates each; one running sum then gives the slab.

struct Run {
    int lo, hi;
    std::int32_t weight;
};

int runsOf(int c, int spread, Run (&runs)[2]) {
    int n = 0;
    if (c <= spread) runs[n++] = {0, 0, spread - c + 1};
    runs[n++] = {std::max(1, c - spread), c + spread, 1};
    return n;
}

std::vector<Entry> countBySlabs(const std::vector<Pixel>& pixels, int spread) {
    std::array<std::vector<Pixel>, 256> byRed;
    int minRed = 255, maxRed = 0;
    for (const Pixel& p : pixels) {
        byRed[static_cast<std::size_t>(p.r)].push_back(p);
        minRed = std::min(minRed, p.r), maxRed = std::max(maxRed, p.r);
    }
    const int values = 256 + spread;       // every value is below this
    const std::size_t width = values + 1;  // room for the corner past the last value
    // 32 bits hold every sum here: a count is at most 10,000 pixels × 11³.
    std::vector<std::int32_t> corners(width * width, 0), above(width, 0);
    std::vector<Entry> entries;
    entries.reserve(pixels.size() * 64);

    const int firstSlab = std::max(0, minRed - spread), lastSlab = maxRed + spread;
    for (int slab = firstSlab; slab <= lastSlab; ++slab) {
        const int redLo = slab == 0 ? 0 : std::max(0, slab - spread);
        const int redHi = std::min(255, slab == 0 ? spread : slab + spread);
        int gLo = values, gHi = -1, bLo = values, bHi = -1;
        for (int r = redLo; r <= redHi; ++r)
            for (const Pixel& p : byRed[static_cast<std::size_t>(r)]) {
                gLo = std::min(gLo, std::max(0, p.g - spread)), gHi = std::max(gHi, p.g + spread);
                bLo = std::min(bLo, std::max(0, p.b - spread)), bHi = std::max(bHi, p.b + spread);
            }
        if (gHi < 0) continue;  // no pixel forms this red value

        for (int g = gLo; g <= gHi + 1; ++g)
            std::fill_n(corners.begin() + static_cast<std::ptrdiff_t>(g * width + bLo),
                        bHi - bLo + 2, 0);
        for (int r = redLo; r <= redHi; ++r) {
            const auto redWeight = static_cast<std::int32_t>(kernel(r, slab, spread));
            for (const Pixel& p : byRed[static_cast<std::size_t>(r)]) {
                Run greens[2], blues[2];
                const int ng = runsOf(p.g, spread, greens), nb = runsOf(p.b, spread, blues);
                for (int i = 0; i < ng; ++i)
                    for (int j = 0; j < nb; ++j) {
                        const Run& g = greens[i];
                        const Run& b = blues[j];
                        const std::int32_t w = redWeight * g.weight * b.weight;
                        corners[g.lo * width + b.lo] += w;
                        corners[g.lo * width + b.hi + 1] -= w;
                        corners[(g.hi + 1) * width + b.lo] -= w;
                        corners[(g.hi + 1) * width + b.hi + 1] += w;
                    }
            }
        }
        // Running sums: along blue within the row, plus the row above: the slab's counts.
        std::fill_n(above.begin() + bLo, bHi - bLo + 1, 0);
        for (int g = gLo; g <= gHi; ++g) {
            const std::int32_t* row = corners.data() + g * width;
            std::int32_t run = 0;
            for (int b = bLo; b <= bHi; ++b) {
                run += row[b];
                const std::int32_t count = run + above[b];
                above[b] = count;
                if (count != 0)
                    entries.push_back({pack(slab, g, b), static_cast<std::uint32_t>(count)});
            }
        }
    }
    return entries;  // in ascending key order: slabs, then green, then blue ascend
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
                                       int separation) {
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
    std::vector<Entry> entries = direct <= kDirectLimit && direct <= 2 * box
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
