/*
 * Finds a request's file in a table built into the program, by exact name, and picks its content
 * type from the name's ending.
 */
#include "sim/console/web_files.h"

#include <array>

#include "sim/console/web_files_data.h"

namespace sim::console {

namespace {

// Endings are compared with regard to case; an unknown one is served as plain bytes.
std::string_view contentTypeOf(std::string_view name) {
    if (name.ends_with(".html")) return "text/html; charset=utf-8";
    if (name.ends_with(".js")) return "text/javascript; charset=utf-8";
    if (name.ends_with(".css")) return "text/css; charset=utf-8";
    if (name.ends_with(".svg")) return "image/svg+xml";
    return "application/octet-stream";
}

}  // namespace

// "/" looks for index.html and "/a.js" for a.js. Only one leading slash is removed.
std::optional<WebFile> webFile(std::string_view requestPath) {
    std::string_view name = requestPath == "/" ? "index.html" : requestPath;
    if (name.starts_with('/')) name.remove_prefix(1);
    for (const detail::EmbeddedFile& file : detail::embeddedWebFiles()) {
        if (file.name == name) return WebFile{file.name, contentTypeOf(file.name), file.body};
    }
    return std::nullopt;
}

}  // namespace sim::console
