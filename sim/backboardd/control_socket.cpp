#include "sim/backboardd/control_socket.h"

#include <sstream>

#include <nlohmann/json.hpp>

#include "sim/ipc/socket_address.h"

namespace sim {

namespace {

using json = nlohmann::ordered_json;

std::string failure(const std::string& message) {
    return json{{"ok", false}, {"error", message}}.dump();
}

std::string pidAnswer(const std::variant<pid_t, std::string>& result) {
    if (auto* error = std::get_if<std::string>(&result)) return failure(*error);
    return json{{"ok", true}, {"pid", std::get<pid_t>(result)}}.dump();
}

}  // namespace

std::string answerControlLine(HostedApps& apps, const std::string& line) {
    std::istringstream words(line);
    std::string command, bundleId, extra;
    words >> command >> bundleId >> extra;
    if (!extra.empty()) return failure("one bundle identifier at most");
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
    return failure("usage: launch BUNDLE_ID | terminate BUNDLE_ID | apps");
}

std::variant<std::unique_ptr<ipc::LineServer>, std::string> serveControlSocket(HostedApps& apps) {
    return ipc::LineServer::start(
        ipc::socketFolder(), std::string(ipc::kBackboarddSocketName),
        [&apps](const ipc::LineReader::Line& line, bool&) {
            return line.tooLong ? failure("the line is too long")
                                : answerControlLine(apps, line.text);
        },
        4096);
}

}  // namespace sim
