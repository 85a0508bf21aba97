/*
 * Builds the JSON description of one app from the process table's entry and, when that has a pid,
 * from the app's own answer to "status".
 */
#include "sim/live/app_report.h"

#include <string>

#include "sim/live/app_link.h"

namespace sim::live {

nlohmann::ordered_json describeApp(const AppProcessState& entry) {
    // The keys are set here in their final order with empty values, so a stopped app, or one that
    // fails to answer, still shows them all; a failure only adds "error" at the end.
    nlohmann::ordered_json out = {{"name", entry.app.name},
                                  {"bundleId", entry.app.bundleId},
                                  {"urlSchemes", entry.app.urlSchemes},
                                  {"pid", nullptr},
                                  {"duskveil", nullptr},
                                  {"maps", nlohmann::ordered_json::array()},
                                  {"lastURL", nullptr}};
    if (!entry.pid) return out;
    Result<nlohmann::json> answer = askApp(entry.app.bundleId, "status");
    if (!answer) {
        out["error"] = answer.error().message;  // it ended between the table's look and now
        return out;
    }
    const nlohmann::json& status = *answer;
    // Taken from the app's answer and not from the entry, which was filled in earlier.
    out["pid"] = status.value("pid", 0);
    out["duskveil"] = status.value("duskveil", "");
    for (const nlohmann::json& map : status["maps"])
        out["maps"].push_back({{"id", map.value("id", "")},
                               {"class", map.value("class", "")},
                               {"look", map.value("look", "")}});
    if (status.contains("lastURL") && status["lastURL"].is_string())
        out["lastURL"] = status["lastURL"];
    return out;
}

}  // namespace sim::live
