/*
 * Turns control text into ordered lists of fields and back. The parser makes one pass over the
 * lines, filling a current paragraph that a blank line or the end of the text moves into the
 * result. Fields keep their order and the spelling of their names, while lookups ignore case.
 * Comment lines are dropped, so parsing and formatting again does not restore them.
 */
#include "sim/device/packages/control_paragraphs.h"

#include <algorithm>

namespace sim::packages {

namespace {

bool isFieldName(std::string_view name) {
    if (name.empty() || name[0] == '-' || name[0] == '#') return false;
    // Bytes from 0x80 up fail whether char is signed (negative, so below the space) or unsigned
    // (above 126).
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return c > ' ' && c < 127 && c != ':'; });
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

bool sameFieldName(std::string_view a, std::string_view b) {
    // The four-iterator form also compares lengths, so a prefix such as "Depend" does not equal
    // "Depends".
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

std::optional<std::string> Paragraph::get(std::string_view name) const {
    for (const auto& [field, value] : fields_) {
        if (sameFieldName(field, name)) return value;
    }
    return std::nullopt;
}

// The reference points into fields_, so adding another field may leave it dangling.
std::string& Paragraph::set(std::string_view name, std::string value) {
    for (auto& [field, existing] : fields_) {
        if (sameFieldName(field, name)) {
            existing = std::move(value);
            return existing;
        }
    }
    return fields_.emplace_back(std::string(name), std::move(value)).second;
}

Result<std::vector<Paragraph>> parseParagraphs(std::string_view text) {
    std::vector<Paragraph> paragraphs;
    Paragraph current;
    bool started = false;
    std::string* lastValue = nullptr;
    std::size_t lineNumber = 0;
    auto finish = [&] {
        // Without the flag, two blank lines in a row would add an empty paragraph.
        if (started) paragraphs.push_back(std::move(current));
        current = Paragraph();
        started = false;
        lastValue = nullptr;
    };
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        auto fault = [&](const std::string& what) {
            return failure("line " + std::to_string(lineNumber) + ": " + what);
        };
        if (trim(line).empty()) {
            finish();
            continue;
        }
        if (line[0] == '#') continue;  // a comment, as dpkg allows in control files
        if (line[0] == ' ' || line[0] == '\t') {
            if (!lastValue) return fault("a continuation line before any field");
            // Kept as written, less trailing blanks or a carriage return.
            std::string_view kept = line;
            // Needs no empty check: a line of blanks alone was taken as a separator above, so some
            // other character stops the loop.
            while (kept.back() == ' ' || kept.back() == '\t' || kept.back() == '\r')
                kept.remove_suffix(1);
            *lastValue += "\n";
            *lastValue += kept;
            continue;
        }
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return fault("not a field: " + std::string(line));
        std::string_view name = line.substr(0, colon);
        if (!isFieldName(name)) return fault("not a field name: " + std::string(name));
        started = true;
        // Must come before set, which would silently replace the first value.
        if (current.get(name)) return fault("field " + std::string(name) + " given twice");
        // Taken afresh for every field, because set may move the earlier values.
        lastValue = &current.set(name, std::string(trim(line.substr(colon + 1))));
    }
    // Closes a last paragraph that no blank line follows.
    finish();
    return paragraphs;
}

std::string formatParagraphs(const std::vector<Paragraph>& paragraphs) {
    std::string text;
    for (const Paragraph& paragraph : paragraphs) {
        for (const auto& [name, value] : paragraph.fields()) {
            text += name + ":";
            // A value whose first line is empty begins with a line break: "\n a" under Files is
            // written as "Files:" and then " a", with no stray blank after the colon.
            if (!value.empty() && value[0] != '\n') text += " ";
            text += value + "\n";
        }
        text += "\n";
    }
    return text;
}

}  // namespace sim::packages
