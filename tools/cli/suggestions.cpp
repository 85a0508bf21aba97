/*
 * Ranks known names by how few typing slips separate them from a typed word. closestNames scores
 * each name with editDistance, lets a typed beginning count as a perfect match, then sorts by
 * score.
 */
#include "tools/cli/suggestions.h"

#include <algorithm>
#include <utility>

namespace tools {

std::size_t editDistance(std::string_view a, std::string_view b) {
    // Optimal string alignment over three rows: the one before the previous is what a
    // transposition of neighbours looks back to.
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t substitution = a[i - 1] == b[j - 1] ? 0 : 1;
            current[j] =
                std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + substitution});
            // A swap of neighbours costs one edit instead of two substitutions: "maps" and "masp"
            // are 1 apart.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                current[j] = std::min(current[j], before[j - 2] + 1);
        }
        // Rotates the rows without copying; current is left holding the oldest row, which the next
        // pass overwrites in full.
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

std::vector<std::string> closestNames(std::string_view typed,
                                      const std::vector<std::string>& known) {
    // Integer division: 5 characters allow 1 edit, 6 allow 2, 9 or more allow 3.
    const std::size_t allowed = std::clamp<std::size_t>(typed.size() / 3, 1, 3);
    std::vector<std::pair<std::size_t, std::string>> close;
    for (const std::string& name : known) {
        const std::size_t distance = editDistance(typed, name);
        const bool begun = typed.size() >= 2 && name.starts_with(typed);
        if (distance <= allowed || begun) close.emplace_back(begun ? 0 : distance, name);
    }
    // Stable, so names with equal scores keep their order in known.
    std::stable_sort(close.begin(), close.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<std::string> names;
    for (auto& [distance, name] : close) names.push_back(std::move(name));
    return names;
}

}  // namespace tools
