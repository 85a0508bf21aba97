// A count as a person writes it: "1 map", "2 maps", "0 maps".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tools {

inline std::string counted(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace tools
