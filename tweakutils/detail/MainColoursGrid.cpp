#include "tweakutils/detail/MainColoursGrid.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace UIColorKestrane::detail {
namespace {

constexpr std::uint8_t kLarge = 255;  // the cell's count is in the list of large counts

using Histogram = std::array<std::size_t, 256>;

// A histogram of counts in four parts, taken by turns: equal counts side by side would
// otherwise wait on each other's increment of one entry.
class Tally {
  public:
    void add(std::size_t b, std::uint8_t count) { ++parts_[b & 3][count]; }
    // The counts from 1 to below - 1 into `histogram`.
    void into(Histogram& histogram, std::size_t below) const {
        for (std::size_t c = 1; c < below; ++c)
            histogram[c] = parts_[0][c] + parts_[1][c] + parts_[2][c] + parts_[3][c];
    }

  private:
    std::array<Histogram, 4> parts_{};
};

struct LargeCount {
    std::uint32_t index;
    std::uint32_t count;
};

// Zero-filled memory: the pages of a large block come from the system already zero, so a
// grid of untouched triples costs no writes.
struct FreeBytes {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
};

class CountGrid {
  public:
    // The bounding box of every candidate of the pixels.
    CountGrid(const std::vector<Pixel>& pixels, int spread) {
        int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
        for (const Pixel& p : pixels) {
            const int c[3] = {p.r, p.g, p.b};
            for (int k = 0; k < 3; ++k)
                low[k] = std::min(low[k], c[k]), high[k] = std::max(high[k], c[k]);
        }
        for (int k = 0; k < 3; ++k) {
            lo_[k] = std::max(0, low[k] - spread);
            hi_[k] = high[k] + spread;
            side_[k] = static_cast<std::size_t>(hi_[k] - lo_[k] + 1);
        }
        rows_ = side_[0] * side_[1];
        cells_.reset(static_cast<std::uint8_t*>(std::calloc(rows_ * side_[2], 1)));
        if (!cells_) throw std::bad_alloc();
        rowMax_.assign(rows_, 0);
    }

    // Counting: one row of counts at a time, in ascending order (SlabFilter.h). The row is
    // turned into bytes in locals: a store of a byte may alias anything, so members kept up to
    // date cell by cell would be reloaded after every one.
    void setRow(int r, int g, int bLo, int bHi, const std::int32_t* counts) {
        const std::size_t row = rowOf(r, g);
        std::uint8_t* cells = &cells_[row * side_[2] + static_cast<std::size_t>(bLo - lo_[2])];
        const auto first =
            static_cast<std::uint32_t>(row * side_[2]) - static_cast<std::uint32_t>(lo_[2]);
        std::int32_t largest = 0;
        for (int b = bLo; b <= bHi; ++b) {
            const std::int32_t count = counts[b];
            largest = std::max(largest, count);
            const auto cell = static_cast<std::uint8_t>(std::min<std::int32_t>(count, kLarge));
            cells[b - bLo] = cell;
            filled_.add(static_cast<std::size_t>(b), cell);  // 0 and kLarge are not read
        }
        if (largest == 0) return;
        if (largest >= kLarge) {
            for (int b = bLo; b <= bHi; ++b)
                if (counts[b] >= kLarge)
                    large_.push_back({first + static_cast<std::uint32_t>(b),
                                      static_cast<std::uint32_t>(counts[b])});
        }
        rowMax_[row] = static_cast<std::uint8_t>(std::min<std::int32_t>(largest, kLarge));
    }

    // The histogram of the counts below kLarge, once every row is set.
    void countCounts() { filled_.into(histogram_, kLarge); }

    std::vector<CountedTriple> walk(int separation, std::size_t bandCells) {
        separation_ = separation;
        // Large counts, largest first; a stable order keeps equal ones in ascending colour.
        std::stable_sort(
            large_.begin(), large_.end(),
            [](const LargeCount& a, const LargeCount& b) { return a.count > b.count; });
        for (const LargeCount& large : large_)
            if (cells_[large.index] != 0) keep(large.index, large.count);
        std::vector<LargeCount>().swap(large_);

        std::vector<std::uint32_t> band;
        for (int hi = kLarge - 1; hi >= 1;) {
            if (histogram_[static_cast<std::size_t>(hi)] == 0) {
                --hi;
                continue;
            }
            int lo = hi;
            std::size_t cells = histogram_[static_cast<std::size_t>(hi)];
            while (lo > 1 && cells + histogram_[static_cast<std::size_t>(lo - 1)] <= bandCells)
                cells += histogram_[static_cast<std::size_t>(--lo)];
            if (cells > bandCells) {
                walkInPlace(static_cast<std::uint8_t>(hi));
            } else {
                band.resize(cells);
                walkBand(static_cast<std::uint8_t>(lo), static_cast<std::uint8_t>(hi), band);
            }
            hi = lo - 1;
        }
        return std::move(kept_);
    }

  private:
    std::size_t rowOf(int r, int g) const {
        return static_cast<std::size_t>(r - lo_[0]) * side_[1] +
               static_cast<std::size_t>(g - lo_[1]);
    }

    // Keeps the triple of cell i and zeroes every cell within the separation of it, its own
    // included: those triples can no longer be kept.
    void keep(std::uint32_t i, std::uint32_t count) {
        const std::size_t row = i / side_[2];
        const int b = static_cast<int>(i % side_[2]) + lo_[2];
        const int g = static_cast<int>(row % side_[1]) + lo_[1];
        const int r = static_cast<int>(row / side_[1]) + lo_[0];
        kept_.push_back({r, g, b, count});
        const int b0 = std::max(lo_[2], b - separation_), b1 = std::min(hi_[2], b + separation_);
        const int g0 = std::max(lo_[1], g - separation_), g1 = std::min(hi_[1], g + separation_);
        const int r0 = std::max(lo_[0], r - separation_), r1 = std::min(hi_[0], r + separation_);
        const auto length = static_cast<std::size_t>(b1 - b0 + 1);
        for (int rr = r0; rr <= r1; ++rr)
            for (int gg = g0; gg <= g1; ++gg) {
                const std::size_t at = rowOf(rr, gg);
                if (rowMax_[at] == 0) continue;  // nothing left in that row
                std::memset(&cells_[at * side_[2] + static_cast<std::size_t>(b0 - lo_[2])], 0,
                            length);
            }
    }

    // Looks at every row that holds a count: cells of a count from lo to hi go to `take`, in
    // grid order; the others are counted anew into the histogram (an upper bound afterwards,
    // as keep() only lowers counts to 0), and the row's bound becomes the largest of them.
    // Every cell above hi is zero by now: the bands before have kept or zeroed them all. The
    // histogram made while counting grows stale as kept triples zero their neighbours, and
    // recounting it lets the next band take every count that is left, often all at once.
    template <class Take>
    void scanRows(std::uint8_t lo, std::uint8_t hi, std::vector<std::uint8_t>& bounds, Take take) {
        Tally below;
        for (std::size_t row = 0; row < rows_; ++row) {
            if (rowMax_[row] == 0) continue;
            const std::uint8_t* cells = &cells_[row * side_[2]];
            const std::size_t first = row * side_[2];
            std::uint8_t largest = 0;
            const auto look = [&](std::size_t b) {
                // Without a branch for the common cells, zeroed ones and those below the band
                // (a count of 0 goes to an entry nobody reads).
                const std::uint8_t v = cells[b];
                const std::uint8_t under = v < lo ? v : 0;
                below.add(b, under);
                largest = std::max(largest, under);
                if (v >= lo && v <= hi) take(static_cast<std::uint32_t>(first + b), v);
            };
            // Once kept triples have zeroed most of the grid, eight zero cells at a time.
            std::size_t b = 0;
            for (; b + 8 <= side_[2]; b += 8) {
                std::uint64_t eight;
                std::memcpy(&eight, cells + b, sizeof eight);
                if (eight == 0) continue;
                for (std::size_t k = b; k < b + 8; ++k) look(k);
            }
            for (; b < side_[2]; ++b) look(b);
            bounds[row] = largest;
        }
        below.into(histogram_, lo);
    }

    // Every count of a band [lo, hi] into walk order, then walked.
    void walkBand(std::uint8_t lo, std::uint8_t hi, std::vector<std::uint32_t>& band) {
        std::array<std::size_t, 256> start{}, filled{};
        std::size_t at = 0;
        for (int c = hi; c >= lo; --c) {
            start[static_cast<std::size_t>(c)] = filled[static_cast<std::size_t>(c)] = at;
            at += histogram_[static_cast<std::size_t>(c)];
        }
        // A row's bound falls below the band only once the band is walked: keep() skips rows
        // whose bound is 0, and the band's cells must still be zeroed meanwhile.
        nextMax_.assign(rowMax_.begin(), rowMax_.end());
        scanRows(lo, hi, nextMax_,
                 [&](std::uint32_t i, std::uint8_t count) { band[filled[count]++] = i; });
        for (int c = hi; c >= lo; --c) {
            const auto count = static_cast<std::uint8_t>(c);
            for (std::size_t k = start[count]; k < filled[count]; ++k)
                if (cells_[band[k]] == count) keep(band[k], count);
        }
        rowMax_.swap(nextMax_);
    }

    // One count whose cells do not fit the buffer: the grid's order is its walk order. A row's
    // cells of that count are all kept or zeroed when its scan ends, so its bound may fall at
    // once.
    void walkInPlace(std::uint8_t count) {
        scanRows(count, count, rowMax_, [&](std::uint32_t i, std::uint8_t v) {
            if (cells_[i] == v) keep(i, v);  // a triple kept just before may have zeroed it
        });
    }

    int lo_[3] = {}, hi_[3] = {};
    std::size_t side_[3] = {}, rows_ = 0;
    int separation_ = 0;
    std::unique_ptr<std::uint8_t[], FreeBytes> cells_;
    std::vector<std::uint8_t> rowMax_;   // per (red, green) row: no count in it is larger
    std::vector<std::uint8_t> nextMax_;  // the bounds once a band is walked
    Tally filled_;                       // the counts set
    Histogram histogram_{};              // cells of each count below kLarge (an upper bound)
    std::vector<LargeCount> large_;      // in ascending colour order
    std::vector<CountedTriple> kept_;
};

}  // namespace

std::vector<CountedTriple> keptTriplesByGrid(const std::vector<Pixel>& pixels, int spread,
                                             int separation, std::size_t bandCells) {
    if (pixels.empty()) return {};
    CountGrid grid(pixels, spread);
    filterBySlabs(pixels, spread,
                  [&grid](int r, int g, int bLo, int bHi, const std::int32_t* counts) {
                      grid.setRow(r, g, bLo, bHi, counts);
                  });
    grid.countCounts();
    return grid.walk(separation, std::max<std::size_t>(bandCells, 1));
}

}  // namespace UIColorKestrane::detail
