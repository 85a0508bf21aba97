// The console's page: its files are compiled into the binary (no network, no CDN, nothing to
// install beside it), and only these files are ever served.
#pragma once

#include <optional>
#include <string_view>

namespace sim::console {

struct WebFile {
    std::string_view name;  // "index.html", "app.js", "style.css", "favicon.svg"
    std::string_view contentType;
    std::string_view body;
};

// The page's file for a request path ("/" is "index.html"); none for any other path, so
// nothing outside the page's own files (no "..", no folder, no host file) can be named.
std::optional<WebFile> webFile(std::string_view requestPath);

}  // namespace sim::console
