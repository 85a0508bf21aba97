// The page's files as the build embedded them (web_files_data.cpp is generated from web/).
#pragma once

#include <span>
#include <string_view>

namespace sim::console::detail {

struct EmbeddedFile {
    std::string_view name;
    std::string_view body;
};

std::span<const EmbeddedFile> embeddedWebFiles();

}  // namespace sim::console::detail
