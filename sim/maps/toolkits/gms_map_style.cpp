/*
 * Turns the JSON text of a style into a list of rules, or into nothing when some part is refused.
 * The class method unwraps the string and hands it to styleWithJSONString, which checks nesting,
 * parses, and passes the array's items to parseRule. A rule is kept in two forms: the names and
 * JSON texts that rulesDescription reports, and the drawing form that a map view applies to its
 * look.
 */
#include "sim/maps/toolkits/gms_map_style.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/objc/class_method.h"
#include "sim/maps/drawing/google_style.h"

namespace sim::maps {

namespace {

std::optional<std::string> optionalString(const nlohmann::json& rule, const char* member) {
    auto it = rule.find(member);
    // A missing member means "all", but one that is present and not a string, null included,
    // refuses the rule.
    if (it == rule.end()) return "all";
    if (!it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<GMSMapStyle::Rule> parseRule(const nlohmann::json& item) {
    if (!item.is_object()) return std::nullopt;
    auto featureType = optionalString(item, "featureType");
    auto elementType = optionalString(item, "elementType");
    auto stylers = item.find("stylers");
    if (!featureType || !elementType || stylers == item.end() || !stylers->is_array()) {
        return std::nullopt;
    }
    GMSMapStyle::Rule rule{*featureType, *elementType, {}, {}};
    Result<drawing::StyleRule> drawn = drawing::readStyleRule(item);
    // A rule of the right shape can still be refused by the format's own reader, and is then
    // refused here too.
    if (!drawn) return std::nullopt;
    rule.drawn = std::move(drawn).value();
    for (const auto& styler : *stylers) {
        if (!styler.is_object()) return std::nullopt;
        // The value is kept as JSON text: {"color": "#242f3e"} gives the name color and a value
        // that still has its quotes, {"lightness": -80} gives -80. An object with two members adds
        // two stylers.
        for (const auto& [name, value] : styler.items())
            rule.stylers.push_back({name, value.dump()});
    }
    return rule;
}

objc::Ref<objc::Object> styleWithJSONStringImp(Class, SEL, id json, id* error) {
    if (error) *error = nil;
    auto* text = objc::cast<NSString>(json);
    // An argument that is no NSString answers none without reaching the parse count.
    return text ? GMSMapStyle::styleWithJSONString(text->utf8()) : nullptr;
}

}  // namespace

Class GMSMapStyle::staticClass() {
    static Class cls = [] {
        Class c = objc::registerClass("GMSMapStyle", NSObject::staticClass(),
                                      objc::factoryFor<GMSMapStyle>());
        objc::addClassMethod<objc::Ref<objc::Object>, id, id*>(
            c, "styleWithJSONString:error:", styleWithJSONStringImp);
        return c;
    }();
    return cls;
}

objc::Ref<GMSMapStyle> GMSMapStyle::styleWithJSONString(const std::string& json) {
    // Counted before the checks, so refused documents count as well. Relaxed order is enough
    // because no other data depends on the counter.
    parses_.fetch_add(1, std::memory_order_relaxed);
    // Works on the raw text, so a document nested too deeply is turned away before a tree is built
    // from it.
    if (!drawing::nestsWithin(json, drawing::kMaxStyleDepth)) return nullptr;
    auto document = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    // Text that is not JSON parses to a discarded value, which is no array, so this test covers it
    // too. An empty array passes and gives a style without rules.
    if (!document.is_array()) return nullptr;
    auto style = objc::make<GMSMapStyle>();
    for (const auto& item : document) {
        auto rule = parseRule(item);
        // One refused rule refuses the whole document; the rules gathered so far go away with the
        // unfinished style.
        if (!rule) return nullptr;
        style->rules_.push_back(std::move(*rule));
    }
    return style;
}

objc::Ref<foundation::NSArray> GMSMapStyle::rulesDescription() const {
    auto list = foundation::NSArray::array();
    for (const Rule& rule : rules_) {
        auto entry = foundation::NSMutableDictionary::dictionary();
        entry->setObject(NSString::string(rule.featureType), "featureType");
        entry->setObject(NSString::string(rule.elementType), "elementType");
        auto stylers = foundation::NSArray::array();
        for (const Styler& styler : rule.stylers) {
            auto one = foundation::NSMutableDictionary::dictionary();
            // One dictionary for each styler keeps their order and lets a name occur twice in a
            // rule. The value is a string even for a number: -80 is reported as "-80".
            one->setObject(NSString::string(styler.value), styler.name);
            stylers->addObject(one);
        }
        entry->setObject(stylers, "stylers");
        list->addObject(entry);
    }
    return list;
}

std::string GMSMapStyle::description() const {
    return "<GMSMapStyle: " + std::to_string(rules_.size()) + " rules>";
}

}  // namespace sim::maps
