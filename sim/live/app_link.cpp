#include "sim/live/app_link.h"

#include "sim/device/simulated_apps.h"
#include "sim/ipc/socket_address.h"

namespace sim::live {

namespace {

ipc::LineClient connectOrSay(const std::string& name, const std::string& whoIsNotRunning) {
    auto connected = ipc::LineClient::connect(ipc::socketFolder(), name);
    if (auto* client = std::get_if<ipc::LineClient>(&connected)) return std::move(*client);
    switch (std::get<ipc::ConnectFailure>(connected)) {
        case ipc::ConnectFailure::NoSocket:
            throw LiveError(whoIsNotRunning);
        case ipc::ConnectFailure::StaleSocket:
            throw LiveError(whoIsNotRunning +
                            " (its process is gone; its stale socket was removed)");
        case ipc::ConnectFailure::WrongOwner:
            throw LiveError("the socket " + name + " is served by another user; refusing it");
        case ipc::ConnectFailure::CannotReach:
            break;
    }
    throw LiveError("cannot reach " + name);
}

}  // namespace

AppLink AppLink::toApp(const std::string& bundleId) {
    if (!findInstalledApp(bundleId))
        throw LiveError("no installed app has bundle identifier " + bundleId);
    std::optional<std::string> name = ipc::appSocketName(bundleId);
    if (!name) throw LiveError("no installed app has bundle identifier " + bundleId);
    return AppLink(connectOrSay(*name, bundleId + " is not running"), bundleId);
}

AppLink AppLink::toBackboardd() {
    return AppLink(connectOrSay(std::string(ipc::kBackboarddSocketName),
                                "the device is not booted (run `duskveil device boot`)"),
                   "backboardd");
}

std::string AppLink::requestLine(const std::string& line) {
    std::optional<std::string> answer = client_.request(line, kAnswerTimeout);
    if (!answer) throw LiveError(who_ + " gave no answer to \"" + line + "\"");
    return *answer;
}

nlohmann::json AppLink::require(const std::string& line) {
    std::string text = requestLine(line);
    nlohmann::json answer = nlohmann::json::parse(text, nullptr, false);
    if (!answer.is_object())
        throw LiveError(who_ + " answered \"" + text + "\", which is no JSON object");
    if (answer.value("ok", false) != true)
        throw LiveError(who_ + ": " + answer.value("error", text));
    return answer;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

}  // namespace sim::live
