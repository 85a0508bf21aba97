// Which part of a page's file a Range header gets: one range at most, never a multiplied reply.
#include "sim/console/byte_range.h"

#include <gtest/gtest.h>

namespace sim::console {
namespace {

TEST(ByteRange, AnswersOneRangeAndTheWholeFileForAnythingElse) {
    struct Case {
        const char* what;
        std::optional<std::string_view> header;
        RangeAnswer answer;
        // Both ends are inclusive, so the last byte of a 100-byte file is 99. Rows whose answer is
        // not Part leave them at 0, and they are not compared.
        std::size_t first = 0, last = 0;
    };
    // The expected numbers below follow from this size: "-5" starts at 100 - 5 = 95, "-500" is
    // held at 0 instead of going below it, and "100-" starts one past the last byte, 99.
    constexpr std::size_t kSize = 100;
    for (const Case& c : {
             Case{"no header", std::nullopt, RangeAnswer::Whole},
             Case{"a closed range", "bytes=10-19", RangeAnswer::Part, 10, 19},
             Case{"an open range", "bytes=90-", RangeAnswer::Part, 90, 99},
             Case{"a range past the end is cut at the end", "bytes=95-500", RangeAnswer::Part, 95,
                  99},
             Case{"the last bytes", "bytes=-5", RangeAnswer::Part, 95, 99},
             Case{"more last bytes than the file has", "bytes=-500", RangeAnswer::Part, 0, 99},
             Case{"spaces around the range", "bytes= 1-2 ", RangeAnswer::Part, 1, 2},
             Case{"two ranges", "bytes=0-1,5-6", RangeAnswer::Whole},
             Case{"a thousand overlapping ranges", "bytes=0-,0-,0-,0-,0-,0-", RangeAnswer::Whole},
             Case{"another unit", "items=0-1", RangeAnswer::Whole},
             Case{"backwards", "bytes=20-10", RangeAnswer::Whole},
             Case{"not a number", "bytes=a-b", RangeAnswer::Whole},
             Case{"no dash", "bytes=5", RangeAnswer::Whole},
             Case{"a negative start", "bytes=--5", RangeAnswer::Whole},
             Case{"a start past the end", "bytes=100-", RangeAnswer::Unsatisfiable},
             Case{"no last bytes at all", "bytes=-0", RangeAnswer::Unsatisfiable},
         }) {
        RangeDecision decision = decideRange(c.header, kSize);
        EXPECT_EQ(decision.answer, c.answer) << c.what;
        // A header that is ignored or cannot be met has no range to check, so the loop goes on to
        // the next row.
        if (c.answer != RangeAnswer::Part) continue;
        EXPECT_EQ(decision.range.first, c.first) << c.what;
        EXPECT_EQ(decision.range.last, c.last) << c.what;
    }
}

// With no bytes at all, start 0 is already past the end and a suffix has nothing to take. Both
// headers are well formed, so the answer is Unsatisfiable and not Whole.
TEST(ByteRange, AnEmptyFileHasNoPartToGive) {
    EXPECT_EQ(decideRange("bytes=0-", 0).answer, RangeAnswer::Unsatisfiable);
    EXPECT_EQ(decideRange("bytes=-1", 0).answer, RangeAnswer::Unsatisfiable);
}

}  // namespace
}  // namespace sim::console
