// sim::Result, the one way the simulated device and the command line report an error.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim/result.h"

namespace {

// An odd n fails with a message that names the number half was given. As quarter halves twice, the
// text shows which halving stopped it: 5 gives "5 is odd", while 6 passes once and gives "3 is
// odd".
sim::Result<int> half(int n) {
    if (n % 2 != 0) return sim::failure(std::to_string(n) + " is odd");
    return n / 2;
}

// Each step answers the first error it meets, unchanged, and never runs on after it.
sim::Result<int> quarter(int n, int& steps) {
    sim::Result<int> first = half(n);
    // The step is counted before the result is looked at, so a failing call counts too: 5 answers
    // 1 step, 6 and 8 answer 2.
    ++steps;
    if (!first) return std::move(first).error();
    sim::Result<int> second = half(*first);
    ++steps;
    if (!second) return std::move(second).error();
    return *second;
}

TEST(Result, HoldsAValueOrTheErrorThatStoppedIt) {
    struct Case {
        int n;
        bool ok;
        int value;
        std::string message;
        int steps;
    };
    const Case cases[] = {
        {8, true, 2, "", 2},
        {6, false, 0, "3 is odd", 2},
        {5, false, 0, "5 is odd", 1},
    };
    for (const Case& c : cases) {
        int steps = 0;
        const sim::Result<int> result = quarter(c.n, steps);
        EXPECT_EQ(result.ok(), c.ok) << c.n;
        EXPECT_EQ(static_cast<bool>(result), c.ok) << c.n;
        EXPECT_EQ(steps, c.steps) << c.n;
        if (c.ok) {
            EXPECT_EQ(*result, c.value) << c.n;
        } else {
            EXPECT_EQ(result.error().message, c.message) << c.n;
            EXPECT_EQ(result.error().kind, sim::Error::Kind::Failure) << c.n;
        }
    }
}

TEST(Result, KeepsAMoveOnlyValueAndTellsUsageFromFailure) {
    // A unique_ptr cannot be copied, so the value must be moved both into the Result and, by
    // value() on an rvalue, out again.
    sim::Result<std::unique_ptr<int>> owned = std::make_unique<int>(7);
    ASSERT_TRUE(owned);
    std::unique_ptr<int> taken = std::move(owned).value();
    EXPECT_EQ(*taken, 7);

    // A default-constructed Status is the success case; it carries no error.
    const sim::Status fine;
    const sim::Status usage = sim::usageError("give a KEY");
    EXPECT_TRUE(fine.ok());
    ASSERT_FALSE(usage.ok());
    EXPECT_EQ(usage.error().kind, sim::Error::Kind::Usage);
    EXPECT_EQ(usage.error().message, "give a KEY");

    EXPECT_EQ(half(4), sim::Result<int>(2));
    EXPECT_EQ(half(3), sim::Result<int>(sim::failure("3 is odd")));
    // Equality compares the kind as well as the message, so the same text as a usage error is not
    // equal to a failure.
    EXPECT_FALSE(half(3) == sim::Result<int>(sim::usageError("3 is odd"))) << "kinds differ";
    EXPECT_FALSE(half(4) == sim::Result<int>(sim::failure("2"))) << "a value is no error";
}

}  // namespace
