/*
 * Parses and evaluates package relations such as "foo (>= 1.2) | bar, baz" and orders version
 * strings by dpkg's rules. A field is cut at commas into clauses and at bars into alternatives,
 * each parsed into a relation whose name and version are validated before it is stored. Checking a
 * relation against an installed version goes through the version comparison, which splits both
 * texts into epoch, upstream and revision and compares them in that order. Nothing here keeps
 * state between calls.
 */
#include "sim/device/packages/package_relations.h"

#include <algorithm>

namespace sim::packages {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAlnum(char c) {
    return isDigit(c) || isAlpha(c);
}

// dpkg's weight of a character in the non-digit part of a version: letters first, then
// other characters; a tilde sorts before everything, even the end of the part.
int weight(char c) {
    // Digits and the end of the part weigh the same, so a run that stops sorts before one that
    // goes on, except with a tilde: "1.0~rc1" is older than "1.0".
    if (isDigit(c) || c == '\0') return 0;
    if (isAlpha(c)) return c;
    if (c == '~') return -1;
    // The offset lifts these characters above every letter, the highest of which is 122.
    return c + 256;
}

// dpkg's comparison of one part (upstream or revision): alternating non-digit and digit runs.
int comparePart(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    auto at = [](std::string_view s, std::size_t k) { return k < s.size() ? s[k] : '\0'; };
    while (i < a.size() || j < b.size()) {
        // Runs while either side has a non-digit. A side already at a digit or its end weighs 0
        // and the other does not, so the mismatch returns before an index can step past a digit.
        while ((i < a.size() && !isDigit(a[i])) || (j < b.size() && !isDigit(b[j]))) {
            int wa = weight(at(a, i)), wb = weight(at(b, j));
            if (wa != wb) return wa - wb;
            ++i;
            ++j;
        }
        while (at(a, i) == '0') ++i;
        while (at(b, j) == '0') ++j;
        // With leading zeros gone, the longer digit run is the larger number; the first differing
        // digit decides only between runs of equal length. For "10" against "9" it is negative,
        // but the left run still has a digit, so the result is 1. No conversion takes place, so
        // long runs cannot overflow.
        int firstDifference = 0;
        while (isDigit(at(a, i)) && isDigit(at(b, j))) {
            if (!firstDifference) firstDifference = at(a, i) - at(b, j);
            ++i;
            ++j;
        }
        if (isDigit(at(a, i))) return 1;
        if (isDigit(at(b, j))) return -1;
        if (firstDifference) return firstDifference;
    }
    return 0;
}

// The views point into the text given to split, which must outlive this value.
struct Version {
    unsigned long epoch = 0;
    std::string_view upstream;
    std::string_view revision;
};

std::optional<Version> split(std::string_view text) {
    Version v;
    std::size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
        std::string_view epoch = text.substr(0, colon);
        // Nine digits at most keep std::stoul within even a 32-bit unsigned long, so it cannot
        // throw.
        if (epoch.empty() || epoch.size() > 9 || !std::all_of(epoch.begin(), epoch.end(), isDigit))
            return std::nullopt;
        v.epoch = std::stoul(std::string(epoch));
        text.remove_prefix(colon + 1);
    }
    // The last dash starts the revision, so "1.2-3-4" has upstream "1.2-3" and revision "4".
    std::size_t dash = text.rfind('-');
    v.upstream = text.substr(0, dash);
    if (dash != std::string_view::npos) v.revision = text.substr(dash + 1);
    bool hasRevision = dash != std::string_view::npos;
    auto upstreamChar = [&](char c) {
        return isAlnum(c) || c == '.' || c == '+' || c == '~' || (hasRevision && c == '-');
    };
    auto revisionChar = [](char c) { return isAlnum(c) || c == '.' || c == '+' || c == '~'; };
    if (v.upstream.empty() || !isDigit(v.upstream[0]) ||
        !std::all_of(v.upstream.begin(), v.upstream.end(), upstreamChar))
        return std::nullopt;
    if (hasRevision &&
        (v.revision.empty() || !std::all_of(v.revision.begin(), v.revision.end(), revisionChar)))
        return std::nullopt;
    return v;
}

std::string_view trim(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

Result<Relation> parseRelation(std::string_view text) {
    text = trim(text);
    Relation relation;
    std::size_t open = text.find('(');
    relation.package = std::string(trim(text.substr(0, open)));
    if (!isPackageName(relation.package))
        return failure("'" + relation.package + "' is not a package name");
    // A bare name leaves the operator empty, which satisfiedBy takes as any version.
    if (open == std::string_view::npos) return relation;
    std::size_t close = text.find(')', open);
    if (close == std::string_view::npos || !trim(text.substr(close + 1)).empty())
        return failure("'" + std::string(text) + "' is not a relation");
    std::string_view inside = trim(text.substr(open + 1, close - open - 1));
    std::size_t opLength = 0;
    while (opLength < inside.size() &&
           std::string_view("<=>").find(inside[opLength]) != std::string_view::npos)
        ++opLength;
    std::string op(inside.substr(0, opLength));
    // "<" and ">" are dpkg's old spellings of "<=" and ">=".
    if (op == "<") op = "<=";
    if (op == ">") op = ">=";
    // The scan above takes the whole run of comparison characters, so "=>" is refused here, as is
    // "(1.0)" with no operator.
    if (op != "<<" && op != "<=" && op != "=" && op != ">=" && op != ">>")
        return failure("'" + std::string(text) + "' has no known comparison");
    relation.op = op;
    relation.version = std::string(trim(inside.substr(opLength)));
    if (!isVersion(relation.version)) return failure("'" + relation.version + "' is not a version");
    return relation;
}

}  // namespace

bool isPackageName(std::string_view name) {
    if (name.size() < 2 || !(isDigit(name[0]) || (name[0] >= 'a' && name[0] <= 'z'))) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return isDigit(c) || (c >= 'a' && c <= 'z') || c == '+' || c == '-' || c == '.';
    });
}

bool isVersion(std::string_view version) {
    return split(version).has_value();
}

int compareVersions(std::string_view a, std::string_view b) {
    std::optional<Version> va = split(a), vb = split(b);
    // Malformed versions fall back to plain byte order, so identical texts still compare equal.
    if (!va || !vb) return a.compare(b);
    if (va->epoch != vb->epoch) return va->epoch < vb->epoch ? -1 : 1;
    if (int c = comparePart(va->upstream, vb->upstream)) return c;
    // A missing revision compares equal to "0", because leading zeros are skipped: "1.0" equals
    // "1.0-0".
    return comparePart(va->revision, vb->revision);
}

bool Relation::satisfiedBy(std::string_view installedVersion) const {
    if (op.empty()) return true;
    int c = compareVersions(installedVersion, version);
    if (op == "<<") return c < 0;
    if (op == "<=") return c <= 0;
    if (op == "=") return c == 0;
    if (op == ">=") return c >= 0;
    // Only ">>" is left, since parseRelation stores no other operator.
    return c > 0;
}

std::string Relation::describe() const {
    return op.empty() ? package : package + " (" + op + " " + version + ")";
}

// A blank field gives no clauses, and a trailing comma is accepted. An empty clause before a later
// one, as in "a,,b", or an empty alternative fails as a bad package name, and the first error
// discards the whole result.
Result<std::vector<Alternatives>> parseRelations(std::string_view field) {
    std::vector<Alternatives> clauses;
    while (!trim(field).empty()) {
        std::size_t comma = field.find(',');
        std::string_view clause = field.substr(0, comma);
        field.remove_prefix(comma == std::string_view::npos ? field.size() : comma + 1);
        Alternatives alternatives;
        while (true) {
            std::size_t bar = clause.find('|');
            Result<Relation> relation = parseRelation(clause.substr(0, bar));
            if (!relation) return std::move(relation).error();
            alternatives.push_back(std::move(relation).value());
            if (bar == std::string_view::npos) break;
            clause.remove_prefix(bar + 1);
        }
        clauses.push_back(std::move(alternatives));
    }
    return clauses;
}

}  // namespace sim::packages
