// Data printed under --json: one JSON document on stdout, keys in the order they were set.
#pragma once

#include <cstdio>

#include <nlohmann/json.hpp>

namespace tools {

using Json = nlohmann::ordered_json;

inline void printJson(const Json& document) {
    // Invalid UTF-8 in a value (a file name, a description) is replaced, never thrown.
    std::printf("%s\n", document.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
}

}  // namespace tools
