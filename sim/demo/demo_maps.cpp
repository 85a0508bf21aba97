/*
 * Turns one entry of a map's recorded state into a short text: summarise looks the key up, and
 * valueText writes the value in the form the summary asks for.
 */
#include "sim/demo/demo_maps.h"

namespace sim::demo {

namespace {

using nlohmann::json;

std::string valueText(const json& value, maps::SummaryForm form) {
    switch (form) {
        case maps::SummaryForm::YesNo:
            return value.is_boolean() ? (value.get<bool>() ? "YES" : "NO") : "none";
        case maps::SummaryForm::Text:
            return value.is_string() ? value.get<std::string>() : "none";
        case maps::SummaryForm::RuleCount:
            return value.is_array() ? std::to_string(value.size()) + " rules" : "none";
        case maps::SummaryForm::NameList: {
            std::string names;
            // A value that is no array gives "[]"; an entry that is no string is shown as its
            // JSON.
            for (const json& name : value.is_array() ? value : json::array()) {
                names += (names.empty() ? "" : ", ") +
                         (name.is_string() ? name.get<std::string>() : name.dump());
            }
            return "[" + names + "]";
        }
    }
    return "none";
}

}  // namespace

std::string summarise(const maps::StateSummary& summary, const json& state) {
    std::string key(summary.key);
    // operator[] on a const json needs the key to exist, so a missing one is passed on as null.
    return key + " = " + valueText(state.contains(key) ? state[key] : json(), summary.form);
}

}  // namespace sim::demo
