// A `duskveil console` started as a real process on a fresh temporary root, for tests. It
// boots the device itself; whatever the test does, the guard ends the console (SIGTERM, then
// SIGKILL) and shuts down and kills whatever of the root still runs.
#pragma once

#include <signal.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "sim/device/child_process.h"
#include "tests/console/http_client.h"
#include "tests/fixtures/required.h"
#include "tests/sim/booted_device.h"

namespace sim::testing {

class RunningConsole {
  public:
    // `enabledApps` get their Duskveil switch on before the device boots.
    explicit RunningConsole(const std::vector<std::string>& enabledApps = {},
                            const TempRoot* onRoot = nullptr) {
        if (!onRoot) {
            ownRoot_.emplace();
            onRoot = &*ownRoot_;
        }
        rootPath_ = onRoot->path();
        device::setRoot(rootPath_);
        for (const std::string& id : enabledApps)
            runDuskveil({"settings", "set", "Settings-" + id, "true"});
        SpawnOptions options;
        options.standardOutput = sim::stream::Pipe{};
        options.endsWithParent = true;
        process_.emplace(testing_support::required(ChildProcess::spawn(
            DUSKVEIL_BINARY, {"duskveil", "console", "--root", rootPath_.string()}, options)));
        while (std::optional<std::string> line = process_->readLine(std::chrono::seconds(90))) {
            output_ += *line + "\n";
            const std::string prefix = "http://127.0.0.1:";
            if (line->rfind(prefix, 0) != 0) continue;
            std::size_t tokenAt = line->find("/?token=");
            if (tokenAt == std::string::npos) continue;
            port_ = std::stoi(line->substr(prefix.size(), tokenAt - prefix.size()));
            token_ = line->substr(tokenAt + 8);
            break;
        }
    }
    RunningConsole(const RunningConsole&) = delete;
    RunningConsole& operator=(const RunningConsole&) = delete;
    ~RunningConsole() {
        stop();
        if (!ownRoot_) return;  // a root the test owns is the test's to shut down
        shutDownRoot(rootPath_);
    }

    bool started() const { return port_ > 0; }
    int port() const { return port_; }
    const std::string& token() const { return token_; }
    const std::string& output() const { return output_; }
    const std::filesystem::path& root() const { return rootPath_; }

    pid_t pid() const { return process_ ? process_->pid() : -1; }

    // Ends the console outright, as the kernel's OOM killer or `kill -9` does; how it ended.
    std::optional<ExitStatus> kill() {
        if (!process_ || process_->reaped()) return ended_;
        process_->signal(SIGKILL);
        ended_ = process_->wait();
        return ended_;
    }

    // Ends the console as a person does (Ctrl-C) and how it ended; SIGKILL after 30 s.
    std::optional<ExitStatus> stop() {
        if (!process_ || process_->reaped()) return ended_;
        process_->signal(SIGTERM);
        ended_ = process_->waitFor(std::chrono::seconds(30));
        if (!ended_) {
            process_->signal(SIGKILL);
            process_->wait();
        }
        return ended_;
    }

    // A request on a connection of its own.
    std::optional<HttpAnswer> get(const std::string& path, const Headers& headers = {}) const {
        return requestOnce(port_, "GET", path, headers);
    }
    std::optional<HttpAnswer> post(const std::string& path, const Headers& headers,
                                   const std::string& body) const {
        Headers typed = headers;
        typed.emplace_back("Content-Type", "text/plain");
        return requestOnce(port_, "POST", path, typed, body);
    }
    Headers withToken(Headers headers = {}) const {
        headers.emplace_back("X-Duskveil-Token", token_);
        return headers;
    }
    // The address's form of the token, for the reads that take it there.
    std::string withToken(const std::string& path) const {
        return path + (path.find('?') == std::string::npos ? "?" : "&") + "token=" + token_;
    }

  private:
    std::optional<TempRoot> ownRoot_;
    std::filesystem::path rootPath_;
    std::optional<ChildProcess> process_;
    std::optional<ExitStatus> ended_;
    std::string output_;
    int port_ = 0;
    std::string token_;
};

}  // namespace sim::testing
