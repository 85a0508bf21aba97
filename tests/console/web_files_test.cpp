// The page's files: each is there, with its type, and no other path names anything.
#include "sim/console/web_files.h"

#include <gtest/gtest.h>

namespace sim::console {
namespace {

// Each test hands request paths to webFile and checks the optional it returns: a listed path must
// yield a name, a content type and a body, and an unlisted one must yield nothing. The last test
// searches the bodies themselves for absolute addresses. No state is shared, so the tests can run
// in any order.
TEST(WebFiles, ServesThePageAndItsFilesWithTheirTypes) {
    struct Case {
        const char* path;
        const char* name;
        const char* type;
        const char* contains;
    };
    for (const Case& c :
         {Case{"/", "index.html", "text/html", "<script src=\"/app.js\">"},
          Case{"/index.html", "index.html", "text/html", "Duskveil console"},
          Case{"/app.js", "app.js", "text/javascript", "EventSource"},
          Case{"/style.css", "style.css", "text/css", ".phone"},
          Case{"/events-worker.js", "events-worker.js", "text/javascript", "EventSource"},
          Case{"/favicon.svg", "favicon.svg", "image/svg+xml", "<svg"}}) {
        std::optional<WebFile> file = webFile(c.path);
        ASSERT_TRUE(file) << c.path;
        EXPECT_EQ(file->name, c.name);
        // Only the start is compared, so a parameter after the type, such as a charset, still
        // passes.
        EXPECT_TRUE(file->contentType.starts_with(c.type)) << c.path << ": " << file->contentType;
        EXPECT_NE(file->body.find(c.contains), std::string_view::npos) << c.path;
    }
}

TEST(WebFiles, NamesNothingOutsideThePage) {
    // Several of these would reach a real file if the path were normalised first: "/./app.js",
    // "//index.html" and "/APP.JS" must all miss, and "" is not taken for "/".
    for (const char* path :
         {"/../index.html", "/..", "/%2e%2e/etc/passwd", "/../../etc/passwd", "/etc/passwd",
          "//index.html", "/web/index.html", "/./app.js", "/index.html/", "/app.js/../app.js",
          "/APP.JS", "/app.js%00", "", "/api", "/CMakeLists.txt", "/console_server.cpp"}) {
        EXPECT_FALSE(webFile(path)) << path;
    }
}

TEST(WebFiles, ThePageReachesTheServerOnlyAndKeepsNoAddressOutside) {
    for (const char* name : {"/index.html", "/app.js", "/events-worker.js", "/style.css"}) {
        std::optional<WebFile> file = webFile(name);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->body.find("http://"), std::string_view::npos) << name;
        EXPECT_EQ(file->body.find("https://"), std::string_view::npos) << name;
    }
}

}  // namespace
}  // namespace sim::console
