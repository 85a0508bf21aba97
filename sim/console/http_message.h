// A request as the console's routes see it and the reply they give, as plain values: the
// routes run on the device workers, away from the HTTP library and its event loop.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim::console {

struct HttpRequest {
    std::string method;                        // "GET", "POST"...
    std::string path;                          // decoded, without the query
    std::map<std::string, std::string> query;  // the query's parameters, decoded
    std::string body;

    std::optional<std::string> parameter(const std::string& name) const {
        auto found = query.find(name);
        if (found == query.end()) return std::nullopt;
        return found->second;
    }
};

struct HttpReply {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // beside the common ones
};

}  // namespace sim::console
