// Who gets in: the Host, Origin and token checks every request passes before any route.
#include "sim/console/request_guard.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

#include "sim/console/console_token.h"
#include "tests/fixtures/required.h"

namespace sim::console {
namespace {

// Feeds a table of hand-made requests to a RequestGuard and compares each decision with the status
// the row expects, with no socket opened and no console started. Each row becomes one
// parameterized test that builds its own guard from the same port and token, so no row depends on
// another. Separate tests then cover how tokens are made and compared, and the origin the guard
// reports for itself. The port is also spelled out in the rows' Host and Origin strings, so a
// change here has to be made there too.
constexpr int kPort = 47123;
const std::string kToken = "0123456789abcdef0123456789abcdef";

// Rows fill these members by position, so their order matters. An absent optional stands for a
// value the request does not carry, which differs from an empty one: the table has both a missing
// and an empty token. The views own nothing; they point at literals or at the namespace-scope
// token strings, which outlive the tests.
struct GuardCase {
    const char* what;
    const char* method;
    std::optional<std::string_view> host;
    std::optional<std::string_view> origin;
    std::optional<std::string_view> token;
    int refusedWith;  // 0: let through
    // The defaults let a row stop after its status. A row that gives fetchSite must give the path
    // as well, since it comes first.
    const char* path = "/";
    std::optional<std::string_view> fetchSite = std::nullopt;
};

class RequestGuardTest : public ::testing::TestWithParam<GuardCase> {};

TEST_P(RequestGuardTest, DecidesAsTheCaseSays) {
    const GuardCase& c = GetParam();
    RequestGuard guard(kPort, kToken);
    // The guard's input is filled by position too, but in another order than the row: the path
    // directly follows the token, and the expected status is left out.
    std::optional<Refusal> refusal =
        guard.check({c.method, c.host, c.origin, c.token, c.path, c.fetchSite});
    if (c.refusedWith == 0) {
        // The streamed message is evaluated only when the expectation fails, which is when a
        // refusal exists, so the empty optional is not dereferenced.
        EXPECT_FALSE(refusal) << c.what << ": " << refusal->message;
    } else {
        // ASSERT leaves the test here if the request was let through, before the lines below
        // dereference the refusal.
        ASSERT_TRUE(refusal) << c.what;
        EXPECT_EQ(refusal->status, c.refusedWith) << c.what;
        EXPECT_FALSE(refusal->message.empty());
    }
}

// As long as kToken and different only in the last digit, so a comparison that stops early or
// looks only at the length would accept it.
const std::string kWrongToken = "0123456789abcdef0123456789abcdee";
// The first 16 of kToken's 32 characters: a comparison limited to the shorter length would accept
// it.
const std::string kShortToken = "0123456789abcdef";

// Rows expecting 421 have a missing or wrong Host; rows expecting 403 have a right Host and fail a
// later condition. The row with a wrong Host and the right token fixes the precedence: the answer
// is still 421. Host names match in any case, while the fetch-site value must match exactly, so
// "SAME-ORIGIN" is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequestGuardTest,
    ::testing::Values(
        GuardCase{"a read from this console's page", "GET", "127.0.0.1:47123", std::nullopt,
                  std::nullopt, 0},
        GuardCase{"localhost names this console too", "GET", "localhost:47123", std::nullopt,
                  std::nullopt, 0},
        GuardCase{"host names ignore case", "GET", "LOCALHOST:47123", std::nullopt, std::nullopt,
                  0},
        GuardCase{"a rebound name of another site", "GET", "attacker.example:47123", std::nullopt,
                  std::nullopt, 421},
        GuardCase{"another port", "GET", "127.0.0.1:47124", std::nullopt, std::nullopt, 421},
        GuardCase{"a port that only starts like ours", "GET", "127.0.0.1:471234", std::nullopt,
                  std::nullopt, 421},
        GuardCase{"no port", "GET", "127.0.0.1", std::nullopt, std::nullopt, 421},
        GuardCase{"no Host at all", "GET", std::nullopt, std::nullopt, std::nullopt, 421},
        GuardCase{"a wrong Host even with the token", "POST", "evil:47123", std::nullopt, kToken,
                  421},
        GuardCase{"a change with the token", "POST", "127.0.0.1:47123", std::nullopt, kToken, 0},
        GuardCase{"a change from this console's page", "POST", "127.0.0.1:47123",
                  "http://127.0.0.1:47123", kToken, 0},
        GuardCase{"a change from the page opened as localhost", "POST", "localhost:47123",
                  "http://localhost:47123", kToken, 0},
        GuardCase{"a change without the token", "POST", "127.0.0.1:47123", std::nullopt,
                  std::nullopt, 403},
        GuardCase{"a change with a wrong token", "POST", "127.0.0.1:47123", std::nullopt,
                  kWrongToken, 403},
        GuardCase{"a change with a token's beginning", "POST", "127.0.0.1:47123", std::nullopt,
                  kShortToken, 403},
        GuardCase{"a change with an empty token", "POST", "127.0.0.1:47123", std::nullopt, "", 403},
        GuardCase{"a change from another site, token and all", "POST", "127.0.0.1:47123",
                  "http://attacker.example", kToken, 403},
        GuardCase{"a change from a page of no origin", "POST", "127.0.0.1:47123", "null", kToken,
                  403},
        GuardCase{"a change from another port of this machine", "POST", "127.0.0.1:47123",
                  "http://127.0.0.1:8080", kToken, 403},
        GuardCase{"a change from https on our port", "POST", "127.0.0.1:47123",
                  "https://127.0.0.1:47123", kToken, 403},
        GuardCase{"a read from another site", "GET", "127.0.0.1:47123", "http://attacker.example",
                  std::nullopt, 403},
        GuardCase{"PUT, DELETE and the rest change state too", "DELETE", "127.0.0.1:47123",
                  std::nullopt, std::nullopt, 403},
        // What a browser says of a request's source, even for a GET without an Origin.
        GuardCase{"an address typed by the person", "GET", "127.0.0.1:47123", std::nullopt,
                  std::nullopt, 0, "/", "none"},
        GuardCase{"a read by this console's own page", "GET", "127.0.0.1:47123", std::nullopt,
                  std::nullopt, 0, "/api/device", "same-origin"},
        GuardCase{"an <img> on another site's page", "GET", "127.0.0.1:47123", std::nullopt,
                  std::nullopt, 403, "/api/device", "cross-site"},
        GuardCase{"a page of another port of this machine", "GET", "127.0.0.1:47123", std::nullopt,
                  std::nullopt, 403, "/app.js", "same-site"},
        GuardCase{"another site's request with the token", "POST", "127.0.0.1:47123", std::nullopt,
                  kToken, 403, "/api/tap", "cross-site"},
        GuardCase{"an unknown value counts as foreign", "GET", "127.0.0.1:47123", std::nullopt,
                  std::nullopt, 403, "/", "SAME-ORIGIN"},
        // The costly reads need the token as the changes do.
        GuardCase{"the event stream without the token", "GET", "127.0.0.1:47123", std::nullopt,
                  std::nullopt, 403, "/api/events", "same-origin"},
        GuardCase{"the event stream with it", "GET", "127.0.0.1:47123", std::nullopt, kToken, 0,
                  "/api/events", "same-origin"},
        GuardCase{"the event stream with a wrong one", "GET", "127.0.0.1:47123", std::nullopt,
                  kWrongToken, 403, "/api/events"},
        GuardCase{"a screenshot without the token", "GET", "127.0.0.1:47123", std::nullopt,
                  std::nullopt, 403, "/api/apps/com.apple.Maps/screenshot.png"},
        GuardCase{"a screenshot with it", "HEAD", "127.0.0.1:47123", std::nullopt, kToken, 0,
                  "/api/apps/com.apple.Maps/screenshot.png"},
        GuardCase{"a restart without the token", "POST", "127.0.0.1:47123", std::nullopt,
                  std::nullopt, 403, "/api/apps/com.apple.Maps/restart", "same-origin"}),
    [](const ::testing::TestParamInfo<GuardCase>& instance) {
        std::string name;
        // GoogleTest accepts only letters, digits and underscores in these names and requires them
        // to be unique, so "no Host at all" becomes "noHostatall". Two labels that differ only in
        // spaces or punctuation would collide. The cast matters because isalnum is undefined for
        // negative char values.
        for (const char* c = instance.param.what; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

// 32 hexadecimal digits of 4 bits each make 128 bits. Two calls must differ, which a constant
// token would fail.
TEST(ConsoleToken, IsLongRandomAndHexadecimal) {
    std::string first = testing_support::required(makeToken());
    std::string second = testing_support::required(makeToken());
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
    EXPECT_NE(first, second);
}

TEST(ConsoleToken, MatchesOnlyItself) {
    const std::string token = testing_support::required(makeToken());
    EXPECT_TRUE(tokenMatches(token, token));
    std::string lastDigitChanged = token;
    // Picks a digit that is sure to differ: a final '0' becomes '1', and any other digit becomes
    // '0'.
    lastDigitChanged.back() = lastDigitChanged.back() == '0' ? '1' : '0';
    EXPECT_FALSE(tokenMatches(token, lastDigitChanged));
    EXPECT_FALSE(tokenMatches(token, token + "0"));
    EXPECT_FALSE(tokenMatches(token, token.substr(0, 31)));
    EXPECT_FALSE(tokenMatches(token, ""));
    // Plain string equality would call two empty strings a match, so this case has to be ruled out
    // separately.
    EXPECT_FALSE(tokenMatches("", "")) << "a console without a token lets no change through";
}

// The origin is given with the numeric address, although the table also accepts pages opened as
// localhost.
TEST(RequestGuard, NamesItsOwnOrigin) {
    EXPECT_EQ(RequestGuard(kPort, kToken).origin(), "http://127.0.0.1:47123");
}

}  // namespace
}  // namespace sim::console
