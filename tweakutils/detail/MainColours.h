// The counting and selection behind UIColorKestrane::mainColoursInImage: which candidate
// triples are formed how often, and which of them are kept.
//
// Every sampled pixel (R, G, B) forms the candidates (max(0, R + dr), max(0, G + dg),
// max(0, B + db)) for every dr, dg, db from −spread to +spread; a triple's count is how often
// it was formed. The triples are walked by count, largest first, and one is kept unless an
// earlier kept triple lies within `separation` in all three channels (bounds included).
//
// Equal counts are walked in ascending red, then green, then blue: that fixes which of several
// equally frequent neighbours is kept, so the result is the same on every run and platform.
//
// How it is fast (the work is pixels × (2·spread + 1)³, 92.6 million at the fine level):
// - A triple's count is a separable box filter of the pixel histogram (the kernel along each
//   channel is 1 within the spread, with the raised-to-0 candidates piled on value 0). Dense
//   inputs are filtered one red slab at a time, so a slab's green × blue table stays in cache;
//   sparse inputs count their candidates directly into a flat open-addressing table.
// - Ordering by count is a stable radix sort over triples already in ascending colour order.
//   Content that forms more triples than a list should hold (noise at the fine level forms
//   nearly all 18.8 million of the cube) is counted in a grid of bytes instead, which is walked
//   by count without ever being listed (MainColoursGrid.h).
// - The separation test looks only at a spatial grid of kept triples whose cells are
//   separation + 1 wide: two kept triples never share a cell, and a triple need only be
//   compared with the (at most 3 × 3 × 3) cells its separation box touches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace UIColorKestrane::detail {

struct CountedTriple {
    int red = 0, green = 0, blue = 0;
    std::uint32_t count = 0;
    bool operator==(const CountedTriple&) const = default;
};

// How the counts are made. Every engine gives the same list; Automatic chooses by the content
// (see keptTriples), the others let tests put each one to work.
enum class CountingEngine {
    Automatic,
    Direct,  // candidates formed one by one into a hash table: few pixels or a small spread
    Slabs,   // the box filter into a list of every formed triple, ordered by a radix sort
    Grid,    // the box filter into a grid of bytes, walked in bands (MainColoursGrid.h)
};
struct CountingChoice {
    CountingEngine engine = CountingEngine::Automatic;
    std::size_t gridBandCells = std::size_t{1} << 20;  // the grid walk's buffer, in indices
};

// The kept triples in walk order. `rgba` holds `pixels` pixels of 4 bytes, red first; alpha is
// not read. spread is at least 0 and at most 255; separation at least 0.
std::vector<CountedTriple> keptTriples(const std::uint8_t* rgba, std::size_t pixels, int spread,
                                       int separation, const CountingChoice& choice = {});

}  // namespace UIColorKestrane::detail
