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

Status showMap(apps::ProtocolChannel& app, const maps::MapClassEntry& entry,
               const std::string& mapId) {
    for (const maps::ShowMessage& message : entry.show) {
        std::string receiver = mapId;
        if (!message.via.empty()) {
            Result<json> via = app.require("send " + mapId + " " + std::string(message.via));
            if (!via) return std::move(via).error();
            receiver = (*via)["result"].value("id", "");
            if (receiver.empty())
                return failure("the " + std::string(entry.mapClass) + " answered no " +
                               std::string(message.via));
        }
        std::string line = "send " + receiver + " " + std::string(message.selector);
        if (!message.argument.empty()) line += " " + std::string(message.argument);
        if (Result<json> shown = app.require(line); !shown) return std::move(shown).error();
    }
    return {};
}

std::string summarise(const maps::StateSummary& summary, const json& state) {
    std::string key(summary.key);
    return key + " = " + valueText(state.contains(key) ? state[key] : json(), summary.form);
}

}  // namespace sim::demo
