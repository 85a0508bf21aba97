/*
 * Turns a Range header's text into a decision: the whole body, one inclusive part, or a refusal.
 * Text that cannot be read as a single byte range falls back to the whole body; a refusal needs a
 * well-formed range that selects no byte. The helpers only view the header's text, and no state is
 * kept between calls.
 */
#include "sim/console/byte_range.h"

#include <charconv>

#include "sim/console/console_limits.h"

namespace sim::console {

namespace {

// Digits must fill the whole text: a sign, an inner space or a value too large for size_t gives
// none, so "0--5" ends as Whole.
std::optional<std::size_t> number(std::string_view text) {
    std::size_t value = 0;
    if (text.empty()) return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

RangeDecision decideRange(std::optional<std::string_view> header, std::size_t size) {
    constexpr std::string_view kUnit = "bytes=";
    if (!header) return {};
    std::string_view rangeText = trimmed(*header);
    if (!rangeText.starts_with(kUnit)) return {};
    rangeText.remove_prefix(kUnit.size());
    // Raising the limit stops the build here, because the comma test and the single ByteRange
    // handle just one range.
    static_assert(kMaxRanges == 1, "one range per request: a list is answered whole");
    if (rangeText.find(',') != std::string_view::npos) return {};
    rangeText = trimmed(rangeText);
    const std::size_t dash = rangeText.find('-');
    if (dash == std::string_view::npos) return {};
    const std::string_view from = rangeText.substr(0, dash), to = rangeText.substr(dash + 1);
    RangeDecision decision{RangeAnswer::Part, {}};
    if (from.empty()) {  // "-N": the last N bytes
        std::optional<std::size_t> suffix = number(to);
        if (!suffix) return {};
        if (*suffix == 0 || size == 0) return {RangeAnswer::Unsatisfiable, {}};
        // With 1000 bytes, "-200" gives 800-999 and "-5000" gives 0-999; the comparison keeps the
        // subtraction from wrapping.
        decision.range = {*suffix >= size ? 0 : size - *suffix, size - 1};
        return decision;
    }
    std::optional<std::size_t> first = number(from);
    // For an empty body size - 1 wraps to the largest size_t, but every first is then >= size and
    // is refused before last is used.
    std::optional<std::size_t> last =
        to.empty() ? std::optional<std::size_t>(size - 1) : number(to);
    if (!first || !last || (!to.empty() && *last < *first)) return {};
    if (*first >= size) return {RangeAnswer::Unsatisfiable, {}};
    // An end past the body is cut back: "900-5000" of 1000 bytes gives 900-999.
    decision.range = {*first, std::min(*last, size - 1)};
    return decision;
}

}  // namespace sim::console
