/*
 * Carries one-line requests to an app or to backboardd and puts failures into words for the user.
 * toApp() and toBackboardd() both connect through connectOrSay(); on the link they return,
 * requestLine() gives the raw answer and require() the parsed one, turning an answer without a
 * true "ok" into an Error. askApp() and askBackboardd() make a link for a single request and drop
 * it on return.
 */
#include "sim/live/app_link.h"

#include "sim/backboardd/boot_lock.h"
#include "sim/device/bundle_identifier.h"
#include "sim/device/simulated_apps.h"
#include "sim/ipc/socket_address.h"

namespace sim::live {

namespace {

// The caller words the case of a server that is not running, since for an app it concerns that app
// and for backboardd the whole device.
Result<ipc::LineClient> connectOrSay(const std::string& name, const std::string& whoIsNotRunning) {
    Result<ipc::LineClient, ipc::ConnectFailure> connected =
        ipc::LineClient::connect(ipc::socketFolder(), name);
    if (connected) return std::move(connected).value();
    const ipc::ConnectFailure& failed = connected.error();
    switch (failed) {
        case ipc::ConnectFailure::NoSocket:
            return failure(whoIsNotRunning);
        case ipc::ConnectFailure::StaleSocket:
            return failure(whoIsNotRunning +
                           " (its process is gone; its stale socket was removed)");
        case ipc::ConnectFailure::WrongOwner:
            return failure("the socket " + name + " is served by another user; refusing it");
        case ipc::ConnectFailure::FolderRefused:
            return failure("cannot reach " + name + ": " + failed.why);
        case ipc::ConnectFailure::CannotReach:
            break;
    }
    return failure("cannot reach " + name);
}

}  // namespace

Result<AppLink> AppLink::toApp(const std::string& bundleId) {
    if (Status valid = checkBundleIdentifier(bundleId); !valid) return std::move(valid).error();
    std::optional<std::string> name = ipc::appSocketName(bundleId);
    // Checked before connecting, so that an app that is not installed is told apart from one that
    // is merely not running.
    if (!findInstalledApp(bundleId) || !name)
        return failure("no installed app has bundle identifier " + bundleId);
    Result<ipc::LineClient> client = connectOrSay(*name, bundleId + " is not running");
    // No app runs on a device that is not booted: that is what to mend, not the app.
    if (!client && !BootLock::held())
        return failure("the device is not booted (run `duskveil device boot`)");
    if (!client) return std::move(client).error();
    return AppLink(std::move(*client), bundleId);
}

Result<AppLink> AppLink::toBackboardd() {
    Result<ipc::LineClient> client =
        connectOrSay(std::string(ipc::kBackboarddSocketName),
                     "the device is not booted (run `duskveil device boot`)");
    if (!client) return std::move(client).error();
    return AppLink(std::move(*client), "backboardd");
}

Result<std::string> AppLink::requestLine(const std::string& line) {
    std::optional<std::string> answer = client_.request(line, kAnswerTimeout);
    // A failed send, a closed connection and a wait beyond kAnswerTimeout all end here.
    if (!answer) return failure(who_ + " gave no answer to \"" + line + "\"");
    return *answer;
}

Result<nlohmann::json> AppLink::require(const std::string& line) {
    Result<std::string> text = requestLine(line);
    if (!text) return std::move(text).error();
    // With exceptions turned off, text that does not parse gives a discarded value, which is not
    // an object, so the next check catches it along with arrays and bare numbers.
    nlohmann::json answer = nlohmann::json::parse(*text, nullptr, false);
    if (!answer.is_object())
        return failure(who_ + " answered \"" + *text + "\", which is no JSON object");
    // A missing "ok" counts as false. Without an "error" entry the whole answer is shown, so
    // {"ok":false} appears in the message as it came.
    if (answer.value("ok", false) != true)
        return failure(who_ + ": " + answer.value("error", *text));
    return answer;
}

Result<nlohmann::json> askApp(const std::string& bundleId, const std::string& line) {
    Result<AppLink> link = AppLink::toApp(bundleId);
    if (!link) return std::move(link).error();
    return link->require(line);
}

Result<nlohmann::json> askBackboarddAbout(std::string_view verb, const std::string& bundleId) {
    // Checked first because the identifier goes into the line unquoted, where a space or a line
    // break would change the request.
    if (Status valid = checkBundleIdentifier(bundleId); !valid) return std::move(valid).error();
    return askBackboardd(std::string(verb) + " " + bundleId);
}

Result<nlohmann::json> askBackboardd(const std::string& line) {
    Result<AppLink> link = AppLink::toBackboardd();
    if (!link) return std::move(link).error();
    return link->require(line);
}

pid_t hostedPid(const nlohmann::json& apps, const std::string& bundleId) {
    pid_t pid = 0;
    for (const nlohmann::json& entry : apps["apps"]) {
        // An entry without a pid reads as 0, and if an identifier occurs twice the later entry
        // decides.
        if (entry.value("bundleId", "") == bundleId) pid = entry.value("pid", 0);
    }
    return pid;
}

// Goes byte by byte: a line break becomes a backslash and an n, which keeps the text on one
// protocol line, and bytes without a case of their own, UTF-8 included, pass unchanged.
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
