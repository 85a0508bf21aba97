// Runs the built `duskveil` binary as a real process, through sim::ChildProcess as every test
// starts its processes: arguments, optional standard input, and what it wrote to stdout and
// stderr with its exit status.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/device/child_process.h"
#include "tests/fixtures/required.h"
#include "tests/fixtures/temp_folder.h"

namespace tools::testing {

using testing_support::TempFolder;

struct ToolResult {
    int status = -1;  // the exit status, or -1 when the process did not exit normally
    std::string out;
    std::string err;
};

inline std::string readWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The streams go through files, so neither can fill up and stall the tool while the other is
// read. A tool that runs past `timeout` is killed and answers status -1.
inline ToolResult runTool(const std::vector<std::string>& args, const std::string& input = "",
                          std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    TempFolder folder("duskveil-tool");
    sim::SpawnOptions options;
    options.standardInput = sim::stream::File{folder / "in"};
    options.standardOutput = sim::stream::File{folder / "out"};
    options.standardError = sim::stream::File{folder / "err"};
    std::ofstream(folder / "in", std::ios::binary) << input;
    std::vector<std::string> argv{"duskveil"};
    argv.insert(argv.end(), args.begin(), args.end());

    ToolResult result;
    sim::ChildProcess tool =
        testing_support::required(sim::ChildProcess::spawn(DUSKVEIL_TOOL_PATH, argv, options));
    if (std::optional<sim::ExitStatus> end = tool.waitFor(timeout); end && end->signal == 0)
        result.status = end->code;
    result.out = readWhole(folder / "out");
    result.err = readWhole(folder / "err");
    return result;
}

}  // namespace tools::testing
