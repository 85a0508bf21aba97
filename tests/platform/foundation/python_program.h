// Runs a python3 program on a file (its sys.argv[1]) and answers what it printed: python's
// plistlib is the independent reader and writer of property lists for the tests.
#pragma once

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

inline std::string python(const std::string& program, const std::filesystem::path& file) {
    std::string command = "python3 -c '" + program + "' '" + file.string() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    std::array<char, 256> chunk{};
    while (pipe && std::fgets(chunk.data(), chunk.size(), pipe.get())) out += chunk.data();
    return out;
}
