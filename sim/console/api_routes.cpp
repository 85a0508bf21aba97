#include "sim/console/api_routes.h"

#include <charconv>
#include <cstdio>
#include <string>

#include <httplib.h>

#include "sim/console/device_access.h"
#include "sim/console/event_hub.h"

namespace sim::console {

namespace {

using json = nlohmann::ordered_json;
using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

// A comment line this often keeps an idle event stream open and finds closed ones.
constexpr std::chrono::seconds kKeepAlive{15};
constexpr std::size_t kDefaultLogEvents = 200;

void sendJson(httplib::Response& response, const json& body, int status = 200) {
    response.status = status;
    response.set_content(body.dump() + "\n", "application/json");
}

// Every failure the device reports becomes an answer with its status and one line of text.
Handler answering(std::function<void(const httplib::Request&, httplib::Response&)> handler) {
    return [handler = std::move(handler)](const httplib::Request& request,
                                          httplib::Response& response) {
        try {
            handler(request, response);
        } catch (const ApiError& e) {
            sendError(response, e.status(), e.what());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "console: %s %s failed: %s\n", request.method.c_str(),
                         request.path.c_str(), e.what());
            sendError(response, 500, e.what());
        }
    };
}

// A body of one word: surrounding white space (a line break from curl or echo) is ignored.
std::string bodyWord(const httplib::Request& request) {
    const std::string& body = request.body;
    std::size_t first = body.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    std::size_t last = body.find_last_not_of(" \t\r\n");
    return body.substr(first, last - first + 1);
}

std::size_t logLimit(const httplib::Request& request) {
    if (!request.has_param("limit")) return kDefaultLogEvents;
    const std::string text = request.get_param_value("limit");
    std::size_t limit = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), limit);
    if (error != std::errc() || end != text.data() + text.size() || limit == 0)
        throw ApiError(400, "limit is a whole number above zero");
    return std::min<std::size_t>(limit, 10000);
}

void streamEvents(EventHub& events, httplib::Response& response) {
    std::shared_ptr<EventHub::Subscription> subscription = events.subscribe();
    response.set_header("X-Accel-Buffering", "no");
    response.set_chunked_content_provider(
        "text/event-stream", [subscription](std::size_t, httplib::DataSink& sink) {
            std::optional<json> event = subscription->next(kKeepAlive);
            if (subscription->closed()) {
                sink.done();
                return true;
            }
            const std::string message =
                event ? "data: " + event->dump() + "\n\n" : std::string(": still here\n\n");
            return sink.write(message.data(), message.size());
        });
}

}  // namespace

void sendError(httplib::Response& response, int status, const std::string& message) {
    sendJson(response, {{"error", message}}, status);
}

void installApiRoutes(httplib::Server& http, DeviceAccess& device, EventHub& events) {
    http.Get("/api/device", answering([&device](const httplib::Request&, httplib::Response& res) {
                 sendJson(res, device.device());
             }));
    http.Get(R"(/api/pages/([A-Za-z0-9_]+))",
             answering([&device](const httplib::Request& req, httplib::Response& res) {
                 sendJson(res, device.page(req.matches[1].str()));
             }));
    http.Get(R"(/api/apps/([A-Za-z0-9.\-]+)/screenshot\.png)",
             answering([&device](const httplib::Request& req, httplib::Response& res) {
                 Screenshot shot = device.screenshot(req.matches[1].str());
                 std::string looks;
                 for (const std::string& look : shot.looks)
                     looks += (looks.empty() ? "" : ",") + look;
                 res.set_header("X-Duskveil-Looks", looks);
                 res.set_content(std::move(shot.png), "image/png");
             }));
    http.Get("/api/log", answering([&device](const httplib::Request& req, httplib::Response& res) {
                 sendJson(res, device.recentEvents(logLimit(req)));
             }));
    http.Get("/api/events", [&events](const httplib::Request&, httplib::Response& res) {
        streamEvents(events, res);
    });
    http.Post(R"(/api/settings/([A-Za-z0-9_.\-]+))",
              answering([&device](const httplib::Request& req, httplib::Response& res) {
                  const std::string value = bodyWord(req);
                  if (value != "true" && value != "false")
                      throw ApiError(400, "a switch is set to true or false");
                  device.setSwitch(req.matches[1].str(), value == "true");
                  sendJson(res, {{"key", req.matches[1].str()}, {"value", value == "true"}});
              }));
    http.Post("/api/tap", answering([&device](const httplib::Request& req, httplib::Response& res) {
                  const std::string label = bodyWord(req);
                  if (label.empty()) throw ApiError(400, "the body names a row's label");
                  const std::string page = req.has_param("page") ? req.get_param_value("page") : "";
                  device.tap(label, page);
                  sendJson(res, {{"tapped", label}, {"page", page}});
              }));
    http.Post("/api/noctis",
              answering([&device](const httplib::Request& req, httplib::Response& res) {
                  const std::string state = bodyWord(req);
                  device.setNoctis(state);
                  sendJson(res, {{"noctis", state}});
              }));
    http.Get("/api/.*", [](const httplib::Request&, httplib::Response& res) {
        sendError(res, 404, "no such API");
    });
}

}  // namespace sim::console
