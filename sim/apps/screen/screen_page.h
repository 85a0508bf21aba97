// The page of an app that shows no map: what Mail and Safari show of the last URL they were
// given, as lines of text for the screen to draw.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sim::apps {

struct PageLine {
    std::string text;
    enum class Kind { Heading, Field, Body, Faint } kind = Kind::Body;
};

struct Page {
    std::string addressBar;  // what the bar at the top of the page says
    std::vector<PageLine> lines;
};

// A "mailto:" URL reads as a new message (To, Cc, Subject, its body), any other as a web page
// with its address; percent-escapes are decoded. None: a page saying no URL was given yet.
Page pageOf(const std::optional<std::string>& url);

// "%20" and friends decoded; a malformed escape stays as it is.
std::string percentDecoded(const std::string& text);

}  // namespace sim::apps
