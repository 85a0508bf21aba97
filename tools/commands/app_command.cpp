// duskveil app attach|send|launch|terminate|state: one running app of the booted device,
// through the line protocol on its socket (the same protocol `duskveil launch` speaks).
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "sim/live/app_link.h"
#include "tools/commands/command.h"
#include "tools/commands/json_output.h"

namespace tools {

namespace {

using sim::live::AppLink;

// Whether a line asks to leave the session: "quit" (the protocol's word that would end the
// app) with any surrounding blanks or a carriage return.
bool leavesSession(const std::string& line) {
    // For "  quit\r" first is 2 and last is 5, so the four characters between them are compared. A
    // line of blanks alone gives npos for both, which is why first is tested before substr.
    const std::size_t first = line.find_first_not_of(" \t\r");
    const std::size_t last = line.find_last_not_of(" \t\r");
    return first != std::string::npos && line.substr(first, last - first + 1) == "quit";
}

// Lines from standard input, each answer printed, until the end of the input, `quit` or the
// app's end. The session is the user's, the app the device's: leaving the session never ends
// the app (`app terminate` does).
Outcome attachCommand(const std::string& bundleId) {
    Result<AppLink> link = AppLink::toApp(bundleId);
    if (!link) return std::move(link).error();
    // The hint is for someone typing, so piped input does not get it; on stderr it stays out of
    // the answers on stdout.
    if (::isatty(STDIN_FILENO))
        std::fprintf(stderr,
                     "attached to %s; one command per line, quit or Ctrl-D leaves (the app "
                     "runs on)\n",
                     bundleId.c_str());
    for (std::string line; std::getline(std::cin, line);) {
        if (line.empty()) continue;
        // Tested before the line is sent: once passed on, the word would end the app and not just
        // the session.
        if (leavesSession(line)) break;
        Result<std::string> answer = link->requestLine(line);
        // Only a failed request ends the session with an error. An answer in which the app refuses
        // a line is printed like any other and the loop goes on; sendCommand is the one that
        // judges answers.
        if (!answer) return std::move(answer).error();
        std::printf("%s\n", answer->c_str());
        // Into a pipe stdout is block-buffered, so without the flush a program driving the session
        // would wait for an answer still held here.
        std::fflush(stdout);
    }
    return kSuccess;
}

// Sends the line exactly as given, with no leavesSession test, so "quit" does reach the app here.
// The answer is printed before it is judged, so a refusal's own text is still seen on stdout.
Outcome sendCommand(const std::string& bundleId, const std::string& line) {
    Result<AppLink> link = AppLink::toApp(bundleId);
    if (!link) return std::move(link).error();
    Result<std::string> answer = link->requestLine(line);
    if (!answer) return std::move(answer).error();
    std::printf("%s\n", answer->c_str());
    // With exceptions off, text that is not JSON parses to a discarded value. That is no object,
    // so it counts as a refusal, as does an object without "ok".
    nlohmann::json parsed = nlohmann::json::parse(*answer, nullptr, false);
    if (!parsed.is_object() || parsed.value("ok", false) != true)
        return failure(bundleId + " refused the line");
    return kSuccess;
}

// Asks backboardd instead of opening an AppLink, as terminateCommand does too. An answer without a
// pid prints 0.
Outcome launchCommand(const std::string& bundleId) {
    Result<nlohmann::json> answer = sim::live::askBackboarddAbout("launch", bundleId);
    if (!answer) return std::move(answer).error();
    std::printf("%s %d\n", bundleId.c_str(), answer->value("pid", 0));
    return kSuccess;
}

Outcome terminateCommand(const std::string& bundleId) {
    Result<nlohmann::json> answer = sim::live::askBackboarddAbout("terminate", bundleId);
    if (!answer) return std::move(answer).error();
    std::printf("%s %d ended\n", bundleId.c_str(), answer->value("pid", 0));
    return kSuccess;
}

// Takes one "status" answer and either prints it whole as JSON or condenses it to a heading, a
// line for each map and the last URL.
Outcome stateCommand(const std::string& bundleId) {
    Result<nlohmann::json> answer = sim::live::askApp(bundleId, "status");
    if (!answer) return std::move(answer).error();
    nlohmann::json& status = *answer;
    if (jsonWanted()) {
        // "ok" belongs to the protocol's answer and not to the app's state, so the document leaves
        // it out. The trip through text turns the answer into the Json type that printJson is
        // given.
        status.erase("ok");
        printJson(Json::parse(status.dump()));
        return kSuccess;
    }
    std::printf("%s (%s), pid %d, Duskveil %s\n", status.value("name", "").c_str(),
                bundleId.c_str(), status.value("pid", 0), status.value("duskveil", "").c_str());
    // status is not const, so asking for an absent "maps" inserts null, and the loop over null
    // runs zero times.
    for (const nlohmann::json& map : status["maps"]) {
        // A copy, so erasing from it leaves the answer untouched; a map without a state prints {}.
        nlohmann::json state = map.value("state", nlohmann::json::object());
        state.erase("calls");  // the recent calls are many; --json has them
        std::printf("  %s %s: %s  %s\n", map.value("id", "").c_str(),
                    map.value("class", "").c_str(), map.value("look", "").c_str(),
                    state.dump().c_str());
    }
    // An absent "lastURL" becomes null in the same way and prints as "none".
    const nlohmann::json& url = status["lastURL"];
    std::printf("  last URL: %s\n", url.is_string() ? url.get<std::string>().c_str() : "none");
    return kSuccess;
}

}  // namespace

void addAppCommand(CLI::App& app) {
    CLI::App* command = app.add_subcommand("app", "Reach one running app of the booted device");
    command->require_subcommand(1);
    setExample(*command, "duskveil app state com.apple.Maps");

    // The actions run after this function has returned, so they hold the parsed words by
    // shared_ptr. The subcommands can share one bundleId because require_subcommand(1) lets just
    // one of them be chosen.
    auto bundleId = std::make_shared<std::string>();
    auto line = std::make_shared<std::string>();
    // Captures by reference, which is sound only because add is used within this function; the
    // actions given to setAction must capture by value.
    auto add = [&](const char* name, const char* what, const std::string& example) {
        CLI::App* sub = command->add_subcommand(name, what);
        sub->add_option("BUNDLE_ID", *bundleId, "The app's bundle identifier")->required();
        setExample(*sub, example);
        return sub;
    };
    // The defaults: an existing device root is required, and there is no JSON output.
    const CommandTraits onDevice{};

    CLI::App* attach =
        add("attach", "An interactive session: the app's line protocol over its socket",
            "duskveil app attach com.apple.Maps");
    // footer() replaces a footer set earlier, so this text carries its example itself.
    attach->footer(
        "quit or Ctrl-D leaves the session and the app runs on; `duskveil app terminate "
        "BUNDLE_ID` ends the app.\n\nExample:\n  duskveil app attach com.apple.Maps");
    setAction(*attach, onDevice, [bundleId] { return attachCommand(*bundleId); });

    CLI::App* send = add("send", "Send one protocol line and print the answer",
                         "duskveil app send com.apple.Maps 'status'");
    send->add_option("LINE", *line, "The line, e.g. 'status'")->required();
    setAction(*send, onDevice, [bundleId, line] { return sendCommand(*bundleId, *line); });

    CLI::App* launch =
        add("launch", "Start an app of the booted device", "duskveil app launch com.apple.Maps");
    setAction(*launch, onDevice, [bundleId] { return launchCommand(*bundleId); });

    CLI::App* terminate =
        add("terminate", "End a running app", "duskveil app terminate com.apple.Maps");
    setAction(*terminate, onDevice, [bundleId] { return terminateCommand(*bundleId); });

    CLI::App* state = add("state", "Each map's look and recorded state, and the last URL",
                          "duskveil app state com.google.Maps --json");
    // The only action here with json set, matching stateCommand, the only one that consults
    // jsonWanted().
    setAction(*state, {.json = true}, [bundleId] { return stateCommand(*bundleId); });
}

}  // namespace tools
