// duskveil apps: every installed app, as `simctl listapps` lists them, with what each running
// app reports of itself: Duskveil active or inert, and each map's class and look.
#include <cstdio>
#include <string>

#include "sim/live/app_report.h"
#include "sim/live/device_state.h"
#include "tools/commands/command.h"
#include "tools/commands/json_output.h"

namespace tools {

namespace {

using json = Json;

// Builds the JSON list first and prints the text from that same list, so both forms show the same
// facts. The loops read const objects, where operator[] needs the key to exist: describeApp must
// supply every key used below, with null for a pid or Duskveil state that is not there.
Outcome appsCommand() {
    json list = json::array();
    for (const sim::live::AppProcessState& entry : sim::live::deviceState().apps)
        list.push_back(sim::live::describeApp(entry));
    if (jsonWanted()) {
        printJson(list);
        return kSuccess;
    }
    for (const json& app : list) {
        std::string schemes;
        // Joins the schemes with commas, a colon after each: "maps" and "http" become
        // "maps:,http:".
        for (const json& s : app["urlSchemes"])
            schemes += (schemes.empty() ? "" : ",") + s.get<std::string>() + ":";
        std::string running = app["pid"].is_number()
                                  ? "pid " + std::to_string(app["pid"].get<int>())
                                  : std::string("not running");
        // The widths are minimums: a longer name is not cut but pushes the rest of its row to the
        // right.
        std::printf("%-12s %-28s %-22s %s", app["name"].get<std::string>().c_str(),
                    app["bundleId"].get<std::string>().c_str(), schemes.c_str(), running.c_str());
        // Left out when the value is null, so such a row ends after the pid column.
        if (app["duskveil"].is_string())
            std::printf("  Duskveil %s", app["duskveil"].get<std::string>().c_str());
        std::printf("\n");
        for (const json& map : app["maps"]) {
            std::printf("    %s: %s\n", map["class"].get<std::string>().c_str(),
                        map["look"].get<std::string>().c_str());
        }
    }
    return kSuccess;
}

}  // namespace

void addAppsCommand(CLI::App& app) {
    CLI::App* apps = app.add_subcommand(
        "apps", "Every installed app: name, bundle id, URL schemes, pid, Duskveil, maps' looks");
    setExample(*apps, "duskveil apps --json");
    setAction(*apps, {.json = true}, appsCommand);
}

}  // namespace tools
