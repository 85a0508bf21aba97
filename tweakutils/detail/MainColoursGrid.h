// The kept triples of dense content (a sampling bitmap of noise forms nearly every triple of the
// cube at the fine level), found without a list of every triple formed.
//
// The counts live in a grid of one byte per triple of the candidates' bounding box (at most
// 266³ bytes, 18.8 MB, at the fine level); counts of 255 and more are marked 255 there and kept
// exactly in a short list beside it (at most pixels × candidates ÷ 255 of them). A kept triple
// zeroes the grid within the separation around it, so a triple is free exactly while its cell is
// not zero, and the walk never compares triples. The walk takes the large counts first, then the
// grid's counts from 254 down, in bands of counts whose cells (by a histogram made while
// counting) fit a buffer of `bandCells` indices: one pass over the grid's rows puts a band's
// cells in walk order, and rows whose largest count is below the band are not looked at. A
// single count with more cells than the buffer holds is walked in place, in grid order.
#pragma once

#include <cstddef>
#include <vector>

#include "tweakutils/detail/MainColours.h"
#include "tweakutils/detail/SlabFilter.h"

namespace UIColorKestrane::detail {

// The same list, in the same order, as every engine of keptTriples gives.
std::vector<CountedTriple> keptTriplesByGrid(const std::vector<Pixel>& pixels, int spread,
                                             int separation, std::size_t bandCells);

}  // namespace UIColorKestrane::detail
