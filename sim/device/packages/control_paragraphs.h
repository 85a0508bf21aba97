// Debian control data: paragraphs of "Field: value" lines, continued by lines that start with
// a space or a tab, separated by blank lines. A package's control file is one paragraph; the
// device's var/lib/dpkg/status holds one per package.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/result.h"

namespace sim::packages {

class Paragraph {
  public:
    // A field's value (continuation lines joined with "\n", each keeping its leading space);
    // field names compare without regard to case, as dpkg's do.
    std::optional<std::string> get(std::string_view name) const;
    // Replaces the field's value, or adds the field at the end; answers the stored value.
    std::string& set(std::string_view name, std::string value);
    const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

  private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

// Whether two field names are the same field: dpkg compares them without regard to case.
bool sameFieldName(std::string_view a, std::string_view b);

// Every paragraph of `text`, or an Error naming the line at fault: a line that is neither a
// field nor a continuation, a continuation before any field, a field named twice.
Result<std::vector<Paragraph>> parseParagraphs(std::string_view text);

// `paragraphs` as text, each ending in a blank line.
std::string formatParagraphs(const std::vector<Paragraph>& paragraphs);

}  // namespace sim::packages
