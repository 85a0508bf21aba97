// The candidate counts of dense content, one red slab at a time (the engine behind
// MainColours.cpp's counting; see MainColours.h for what a count is).
//
// Along one channel a byte c forms value v once when |v − c| ≤ spread and v ≥ 1, and forms
// value 0 (spread − c + 1) times when c ≤ spread: a run of ones plus a spike at 0. Across green
// and blue a pixel's counts are therefore at most four weighted rectangles, which a summed-area
// (difference) table adds with four corner updates each; one running sum then gives the slab.
// A slab's green × blue table stays in cache whatever the content.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace UIColorKestrane::detail {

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

struct Run {
    int lo, hi;
    std::int32_t weight;
};

inline int runsOf(int c, int spread, Run (&runs)[2]) {
    int n = 0;
    if (c <= spread) runs[n++] = {0, 0, spread - c + 1};
    runs[n++] = {std::max(1, c - spread), c + spread, 1};
    return n;
}

// Calls sink(red, green, blueLo, blueHi, counts) for every row of a slab that holds a formed
// triple, in ascending (red, green) order: counts[b] is the count of (red, green, b) for b from
// blueLo to blueHi, 0 for a triple never formed. Every sum fits 32 bits: a count is at most pixels
// × (spread + 1)³, and the pixels are those of a sampling bitmap (at most 10,000) at a spread of at
// most 10.
template <class Sink>
void filterBySlabs(const std::vector<Pixel>& pixels, int spread, Sink&& sink) {
    std::array<std::vector<Pixel>, 256> byRed;
    int minRed = 255, maxRed = 0;
    for (const Pixel& p : pixels) {
        byRed[static_cast<std::size_t>(p.r)].push_back(p);
        minRed = std::min(minRed, p.r), maxRed = std::max(maxRed, p.r);
    }
    const int values = 256 + spread;       // every value is below this
    const std::size_t width = values + 1;  // room for the corner past the last value
    std::vector<std::int32_t> corners(width * width, 0), above(width, 0);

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
                above[b] += run;
            }
            sink(slab, g, bLo, bHi, above.data());
        }
    }
}

}  // namespace UIColorKestrane::detail
