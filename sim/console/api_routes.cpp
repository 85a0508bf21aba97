/*
 * Answers the console's HTTP API by matching a request against a table of method, path pattern and
 * handler. answerApi finds the row, and the handler checks the parameters or body, calls
 * DeviceAccess and builds the reply, which is JSON for every route but the screenshot. Handlers
 * signal bad input by throwing ApiError, which answerApi turns into an error reply, so they build
 * no error replies of their own. The table is the only state kept between requests.
 */
#include "sim/console/api_routes.h"

#include <charconv>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>

#include <nlohmann/json.hpp>

#include "sim/console/device_access.h"

namespace sim::console {

namespace {

using json = nlohmann::ordered_json;

constexpr std::size_t kDefaultLogEvents = 200;

HttpReply jsonReply(const json& body, int status = 200) {
    return HttpReply{status, "application/json", body.dump() + "\n", {}};
}

// A body of one word: surrounding white space (a line break from curl or echo) is ignored.
std::string bodyWord(const HttpRequest& request) {
    const std::string& body = request.body;
    std::size_t first = body.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    std::size_t last = body.find_last_not_of(" \t\r\n");
    return body.substr(first, last - first + 1);
}

std::size_t logLimit(const HttpRequest& request) {
    std::optional<std::string> text = request.parameter("limit");
    if (!text) return kDefaultLogEvents;
    std::size_t limit = 0;
    // The whole text must be digits: for "50x" parsing stops at the x, short of the end, and a
    // minus sign is refused because the type is unsigned.
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), limit);
    if (error != std::errc() || end != text->data() + text->size() || limit == 0)
        throw ApiError(400, "limit is a whole number above zero");
    // A larger limit is lowered, not refused: 50000 gives 10000.
    return std::min<std::size_t>(limit, 10000);
}

// The picture's pixels a point, from the address's `scale` (default 2, as on a phone).
int screenshotScale(const HttpRequest& request) {
    std::optional<std::string> text = request.parameter("scale");
    if (!text) return 2;
    if (*text != "1" && *text != "2" && *text != "3")
        throw ApiError(400, "a screenshot's scale is 1, 2 or 3");
    return (*text)[0] - '0';
}

using Route = std::function<HttpReply(const HttpRequest&, const std::smatch&, DeviceAccess&)>;

// One route. The pattern must match the whole path, and its first group, where it has one, is the
// name the handler reads as m[1].
struct RouteRow {
    const char* method;
    std::regex path;
    Route answer;
};

const std::vector<RouteRow>& routes() {
    // Built on the first call and only read afterwards, so the patterns are compiled once; C++
    // runs this initialization a single time even when threads race to it.
    static const std::vector<RouteRow> table = [] {
        std::vector<RouteRow> rows;
        auto add = [&rows](const char* method, const char* path, Route answer) {
            rows.push_back({method, std::regex(path), std::move(answer)});
        };
        add("GET", "/api/device", [](const HttpRequest&, const std::smatch&, DeviceAccess& d) {
            return jsonReply(d.device());
        });
        add("GET", "/api/pages/([A-Za-z0-9_]+)",
            [](const HttpRequest&, const std::smatch& m, DeviceAccess& d) {
                return jsonReply(d.page(m[1].str()));
            });
        // The group admits no slash, so the identifier is a single path segment; one with an
        // underscore matches no row and gets 404.
        add("GET", R"(/api/apps/([A-Za-z0-9.\-]+)/screenshot\.png)",
            [](const HttpRequest& r, const std::smatch& m, DeviceAccess& d) {
                Screenshot shot = d.screenshot(m[1].str(), screenshotScale(r));
                // Joined with commas and no trailing one: looks a and b give "a,b", and no looks
                // give an empty header value.
                std::string looks;
                for (const std::string& look : shot.looks)
                    looks += (looks.empty() ? "" : ",") + look;
                return HttpReply{
                    200, "image/png", std::move(shot.png), {{"X-Duskveil-Looks", looks}}};
            });
        add("GET", "/api/log", [](const HttpRequest& r, const std::smatch&, DeviceAccess& d) {
            return jsonReply(d.recentEvents(logLimit(r)));
        });
        add("POST", R"(/api/settings/([A-Za-z0-9_.\-]+))",
            [](const HttpRequest& r, const std::smatch& m, DeviceAccess& d) {
                const std::string value = bodyWord(r);
                // Compared exactly, case included, so that "True" or "1" is refused instead of
                // being read as false.
                if (value != "true" && value != "false")
                    throw ApiError(400, "a switch is set to true or false");
                d.setSwitch(m[1].str(), value == "true");
                return jsonReply({{"key", m[1].str()}, {"value", value == "true"}});
            });
        add("POST", "/api/tap", [](const HttpRequest& r, const std::smatch&, DeviceAccess& d) {
            const std::string label = bodyWord(r);
            if (label.empty()) throw ApiError(400, "the body names a row's label");
            const std::string page = r.parameter("page").value_or("");
            d.tap(label, page);
            return jsonReply({{"tapped", label}, {"page", page}});
        });
        add("POST", "/api/noctis", [](const HttpRequest& r, const std::smatch&, DeviceAccess& d) {
            const std::string state = bodyWord(r);
            d.setNoctis(state);
            return jsonReply({{"noctis", state}});
        });
        add("POST", R"(/api/apps/([A-Za-z0-9.\-]+)/restart)",
            [](const HttpRequest&, const std::smatch& m, DeviceAccess& d) {
                const int pid = d.restartApp(m[1].str());
                return jsonReply({{"bundleId", m[1].str()}, {"pid", pid}});
            });
        return rows;
    }();
    return table;
}

}  // namespace

HttpReply errorReply(int status, const std::string& message) {
    return jsonReply({{"error", message}}, status);
}

// Every failure the device reports becomes an answer with its status and one line of text.
HttpReply answerApi(const HttpRequest& request, DeviceAccess& device) {
    // No route has a path this long; the patterns need never look at one.
    if (request.path.size() > 512) return errorReply(404, "no such API");
    // HEAD runs the GET handler and gets the same reply, body included.
    const std::string method = request.method == "HEAD" ? "GET" : request.method;
    bool pathKnown = false;
    for (const RouteRow& row : routes()) {
        std::smatch match;
        if (!std::regex_match(request.path, match, row.path)) continue;
        // Remembered so that a known path with the wrong method, such as GET on /api/tap, ends in
        // 405 and not 404; the search goes on because a later row could share the path.
        pathKnown = true;
        if (method != row.method) continue;
        try {
            return row.answer(request, match, device);
        } catch (const ApiError& e) {
            // Keeps the status chosen where the error was thrown, such as 400 for a limit of 0.
            return errorReply(e.status(), e.what());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "console: %s %s failed: %s\n", request.method.c_str(),
                         request.path.c_str(), e.what());
            return errorReply(500, e.what());
        }
    }
    if (pathKnown) return errorReply(405, "this API takes another method");
    return errorReply(404, "no such API");
}

}  // namespace sim::console
