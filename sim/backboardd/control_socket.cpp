/*
 * Turns one line of text into an operation on the hosted apps and a line of JSON. The socket
 * server hands each request to the lambda, which refuses overlong or continued input before
 * answerControlLine splits the rest into words, checks the identifier and calls launch, terminate
 * or running on the shared HostedApps. Failures come back the same way as successes: ok is false
 * and error holds the message.
 */
#include "sim/backboardd/control_socket.h"

#include <sstream>

#include <nlohmann/json.hpp>

#include "sim/device/bundle_identifier.h"
#include "sim/ipc/socket_address.h"

namespace sim {

namespace {

using json = nlohmann::ordered_json;

std::string refusal(const std::string& message) {
    return json{{"ok", false}, {"error", message}}.dump();
}

std::string pidAnswer(const Result<pid_t>& pid) {
    if (!pid) return refusal(pid.error().message);
    return json{{"ok", true}, {"pid", *pid}}.dump();
}

}  // namespace

std::string answerControlLine(HostedApps& apps, const std::string& line) {
    // Words the line lacks stay empty, which the command tests below rely on: "launch" alone
    // reaches the usage refusal, and so does "apps" followed by a valid identifier.
    std::istringstream words(line);
    std::string command, bundleId, extra;
    words >> command >> bundleId >> extra;
    if (!extra.empty()) return refusal("one bundle identifier at most");
    if (!bundleId.empty()) {
        if (Status valid = checkBundleIdentifier(bundleId); !valid)
            return refusal(valid.error().message);
    }
    if (command == "launch" && !bundleId.empty()) {
        return pidAnswer(apps.launch(bundleId, kAppStartTimeout));
    }
    if (command == "terminate" && !bundleId.empty()) return pidAnswer(apps.terminate(bundleId));
    if (command == "apps" && bundleId.empty()) {
        json list = json::array();
        for (const HostedApps::Running& app : apps.running()) {
            list.push_back({{"bundleId", app.bundleId}, {"pid", app.pid}});
        }
        return json{{"ok", true}, {"apps", std::move(list)}}.dump();
    }
    return refusal("usage: launch BUNDLE_ID | terminate BUNDLE_ID | apps");
}

Result<std::unique_ptr<ipc::LineServer>> serveControlSocket(HostedApps& apps) {
    // The handler keeps a reference to apps, so apps must outlive the returned server.
    return ipc::LineServer::start(
        ipc::socketFolder(), std::string(ipc::kBackboarddSocketName),
        [&apps](const ipc::LineReader::Line& line, bool& close) {
            // One request a connection, and a request is exactly one line: input already
            // waiting past its line break (a second line smuggled in an argument, say) makes
            // the whole request one that is refused, unread, and nothing is done.
            close = true;
            if (line.tooLong) return refusal("the line is too long");
            if (line.followed)
                return refusal("a request is one line; this one goes on past its line break");
            return answerControlLine(apps, line.text);
        },
        4096);
}

}  // namespace sim
