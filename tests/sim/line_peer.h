// A peer process for the process tests: started through sim::ChildProcess with pipes to its
// standard input and output, and spoken to by lines.
#pragma once

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/device/child_process.h"
#include "tests/fixtures/required.h"

extern char** environ;

namespace sim::testing {

inline constexpr std::chrono::seconds kPeerAnswerTimeout{10};

// This process's environment with the "NAME=value" entries of `set` in place of their names'
// and the variables named in `removed` left out.
inline std::vector<std::string> environmentWith(const std::vector<std::string>& set,
                                                const std::vector<std::string>& removed = {}) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        bool replaced = false;
        for (const auto& s : set) replaced = replaced || s.substr(0, s.find('=')) == name;
        for (const auto& r : removed) replaced = replaced || r == name;
        if (!replaced) result.push_back(variable);
    }
    result.insert(result.end(), set.begin(), set.end());
    return result;
}

// A peer started with both pipes, in this process's environment or in `environment`;
// sim::ChildProcess ends and reaps it when the peer goes.
class LinePeer {
  public:
    // `stderrFile`: where the peer's standard error goes, else this process's own.
    explicit LinePeer(const std::vector<std::string>& arguments,
                      std::optional<std::vector<std::string>> environment = {},
                      std::optional<std::filesystem::path> stderrFile = {})
        : process_(start(arguments, std::move(environment), std::move(stderrFile))) {}

    pid_t pid() const noexcept { return process_.pid(); }
    ChildProcess& process() noexcept { return process_; }

    // The next line the peer printed, without its end; none after `timeout` or at its end.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout = kPeerAnswerTimeout) {
        return process_.readLine(timeout);
    }

    // Sends one command line and answers the reply line ("" when none comes in time).
    std::string ask(const std::string& command) {
        if (!process_.write(command + "\n")) return "";
        return readLine().value_or("");
    }

    // The exit status once the peer has ended; -1 when a signal ended it or it still runs
    // after `timeout` (it is killed when the peer goes).
    int exitCode(std::chrono::milliseconds timeout = kPeerAnswerTimeout) {
        const auto status = process_.waitFor(timeout);
        return status && status->signal == 0 ? status->code : -1;
    }

    void kill() {
        process_.signal(SIGKILL);
        process_.wait();
    }

  private:
    static ChildProcess start(const std::vector<std::string>& arguments,
                              std::optional<std::vector<std::string>> environment,
                              std::optional<std::filesystem::path> stderrFile) {
        SpawnOptions options;
        options.standardInput = sim::stream::Pipe{};
        options.standardOutput = sim::stream::Pipe{};
        options.environment = std::move(environment);
        if (stderrFile) options.standardError = sim::stream::File{std::move(*stderrFile)};
        return testing_support::required(ChildProcess::spawn(arguments.at(0), arguments, options));
    }

    ChildProcess process_;
};

}  // namespace sim::testing
