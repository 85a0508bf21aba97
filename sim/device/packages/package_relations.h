// Package names, versions and relations as dpkg reads them: "epoch:upstream-revision"
// versions ordered by dpkg's rule (a tilde sorts before anything, even the end), and
// "Depends: a (>= 1.0) | b, c" as clauses of alternatives.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/result.h"

namespace sim::packages {

// A package name dpkg accepts: lower-case letters, digits, + - and ., at least two, starting
// with a letter or digit.
bool isPackageName(std::string_view name);

// A version dpkg accepts: an optional numeric epoch and ':', an upstream part starting with a
// digit, and an optional '-' revision, of letters, digits and . + ~ (and - in the upstream
// part when there is a revision).
bool isVersion(std::string_view version);

// Below zero, zero or above zero as `a` sorts before, with or after `b` (both valid).
int compareVersions(std::string_view a, std::string_view b);

struct Relation {
    std::string package;
    std::string op;  // "", "<<", "<=", "=", ">=" or ">>"
    std::string version;
    // Whether an installed `version` of `package` satisfies this relation.
    bool satisfiedBy(std::string_view installedVersion) const;
    std::string describe() const;  // as written in a control file
};

using Alternatives = std::vector<Relation>;

// The clauses of a relation field, or an Error naming the fault.
Result<std::vector<Alternatives>> parseRelations(std::string_view field);

}  // namespace sim::packages
