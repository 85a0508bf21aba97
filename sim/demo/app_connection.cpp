/*
 * Drives one app process by lines: request writes a line to its standard input and reads one back
 * from its standard output. require turns a refusal into an error, quit asks for an orderly end,
 * and the destructor ends an app that was not quit.
 */
#include "sim/demo/app_connection.h"

#include <csignal>

namespace sim::demo {

Result<AppConnection> AppConnection::start(const std::string& program, std::string bundleId) {
    SpawnOptions options;
    options.standardInput = stream::Pipe{};
    options.standardOutput = stream::Pipe{};
    Result<ChildProcess> process =
        ChildProcess::spawn(program, {"duskveil", "launch", bundleId}, options);
    if (!process) return failure(bundleId + ": " + process.error().message);
    return AppConnection(std::move(bundleId), std::move(process).value());
}

AppConnection::~AppConnection() {
    if (process_.pid() > 0 && !process_.reaped()) {
        process_.closeStdin();
        // Not waited for here: process_ is destroyed next, and its release reaps the child.
        if (!process_.waitFor(std::chrono::seconds(2))) process_.signal(SIGKILL);
    }
}

Result<nlohmann::json> AppConnection::request(const std::string& line) {
    if (!process_.write(line + "\n"))
        return failure(bundleId_ + " is not running (it did not take \"" + line + "\")");
    std::optional<std::string> answer = process_.readLine(kAnswerTimeout);
    if (!answer) {
        // Output that has ended may mean the process is just exiting; this short wait lets its
        // status join the message.
        std::optional<ExitStatus> end = process_.waitFor(std::chrono::milliseconds(200));
        return failure(bundleId_ + " gave no answer to \"" + line + "\"" +
                       (end ? " (it " + end->describe() + ")" : ""));
    }
    // Without exceptions a failed parse gives a discarded value, which is no object, so the check
    // below catches it as well.
    nlohmann::json parsed = nlohmann::json::parse(*answer, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_object())
        return failure(bundleId_ + " answered \"" + *answer + "\", which is no JSON object");
    return parsed;
}

Result<nlohmann::json> AppConnection::require(const std::string& line) {
    Result<nlohmann::json> answer = request(line);
    if (!answer) return answer;
    if (answer->value("ok", false) != true)
        return failure(bundleId_ + " refused \"" + line +
                       "\": " + answer->value("error", answer->dump()));
    return answer;
}

void AppConnection::quit() {
    if (process_.pid() <= 0 || process_.reaped()) return;
    (void)request("quit");  // the end of its input ends it all the same
    process_.closeStdin();
    // wait has no time limit, so a child that is still running must be killed first.
    if (!process_.waitFor(std::chrono::seconds(5))) process_.signal(SIGKILL);
    process_.wait();
}

}  // namespace sim::demo
