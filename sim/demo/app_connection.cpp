#include "sim/demo/app_connection.h"

#include <csignal>

namespace sim::demo {

namespace {

ChildProcess startApp(const std::string& program, const std::string& bundleId) {
    SpawnOptions options;
    options.pipeStdin = true;
    options.pipeStdout = true;
    try {
        return ChildProcess::spawn(program, {"duskveil", "launch", bundleId}, options);
    } catch (const std::system_error& e) {
        throw DemoError(e.what());
    }
}

}  // namespace

AppConnection::AppConnection(const std::string& program, std::string bundleId)
    : bundleId_(std::move(bundleId)), process_(startApp(program, bundleId_)) {}

AppConnection::~AppConnection() {
    if (process_.pid() > 0 && !process_.reaped()) {
        process_.closeStdin();
        if (!process_.waitFor(std::chrono::seconds(2))) process_.signal(SIGKILL);
    }
}

nlohmann::json AppConnection::request(const std::string& line) {
    if (!process_.write(line + "\n"))
        throw DemoError(bundleId_ + " is not running (it did not take \"" + line + "\")");
    std::optional<std::string> answer = process_.readLine(kAnswerTimeout);
    if (!answer) {
        std::optional<ExitStatus> end = process_.waitFor(std::chrono::milliseconds(200));
        throw DemoError(bundleId_ + " gave no answer to \"" + line + "\"" +
                        (end ? " (it " + end->describe() + ")" : ""));
    }
    nlohmann::json parsed = nlohmann::json::parse(*answer, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_object())
        throw DemoError(bundleId_ + " answered \"" + *answer + "\", which is no JSON object");
    return parsed;
}

nlohmann::json AppConnection::require(const std::string& line) {
    nlohmann::json answer = request(line);
    if (answer.value("ok", false) != true) {
        throw DemoError(bundleId_ + " refused \"" + line +
                        "\": " + answer.value("error", answer.dump()));
    }
    return answer;
}

void AppConnection::quit() {
    if (process_.pid() <= 0 || process_.reaped()) return;
    request("quit");
    process_.closeStdin();
    if (!process_.waitFor(std::chrono::seconds(5))) process_.signal(SIGKILL);
    process_.wait();
}

}  // namespace sim::demo
