/*
 * Turns a property-list dictionary into specifiers, one per item, or into an error text. The
 * helpers throw at the first problem and specifiersFromResource catches it, so a page gets all of
 * its rows or none. An item's cell, string properties, detail class and action are checked before
 * its properties are copied. Detail classes are looked up during the load, so they must be
 * registered before it.
 */
#include "platform/preferences/specifier_list.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/objc/method.h"
#include "platform/objc/runtime.h"

namespace preferences {

namespace {

// Not derived from std::exception: the handler in specifiersFromResource catches exactly this
// type, and other exceptions pass through it.
class MalformedResource {
  public:
    explicit MalformedResource(std::string what) : what_(std::move(what)) {}
    const std::string& what() const noexcept { return what_; }

  private:
    std::string what_;
};

// The string value of `key`, none when absent; anything else than a string is malformed.
std::optional<std::string> stringProperty(const NSDictionary* entry, std::string_view key,
                                          const std::string& where) {
    id value = entry->objectForKey(key);
    if (!value) return std::nullopt;
    auto* text = objc::cast<NSString>(value);
    if (!text) throw MalformedResource(where + ": \"" + std::string(key) + "\" is not a string");
    return text->utf8();
}

// A tap sends the action with no argument, or with the row's specifier when its name ends in
// its one colon, and expects nothing back. A resource that names a method of another shape
// (`specifiers`, say) is refused here: sent as an action, it would stop the process in the
// runtime's signature check. A target without such a method at all answers a tap with nothing.
void requireActionShape(const std::string& action, id target, const std::string& where) {
    const auto colons = std::count(action.begin(), action.end(), ':');
    // "respring" has no colon and "openPackageLink:" has one at the end, so both pass. "open:now"
    // has its colon inside and "set:to:" has two, so both are refused. Testing the count first
    // also keeps back() off an empty string.
    const bool takesSpecifier = colons == 1 && action.back() == ':';
    if (colons > 1 || (colons == 1 && !takesSpecifier)) {
        throw MalformedResource(where + ": action \"" + action +
                                "\" is not a message a tap sends (an action takes no argument, "
                                "or the row's specifier alone)");
    }
    if (!target) return;
    // The lookup climbs the superclass chain, so an inherited method is held to the same shape.
    const objc::Method* method = objc::lookupMethod(target->isa(), sel_registerName(action));
    if (!method) return;
    // The result type is part of the signature: readPreferenceValue: takes one id as an action
    // may, but it answers a Ref and is refused.
    const objc::Signature expected =
        takesSpecifier ? objc::Signature::of<void, id>() : objc::Signature::of<void>();
    if (!(method->signature == expected)) {
        throw MalformedResource(
            where + ": action \"" + action + "\" names a method of " +
            class_getName(target->isa()) + " that is not an action (an action takes " +
            (takesSpecifier ? "the row's specifier" : "no argument") + " and answers nothing)");
    }
}

objc::Ref<PSSpecifier> specifierFromEntry(id item, id target, std::size_t index) {
    // Indexes count from zero, so the third entry is reported as items[2].
    const std::string where = "items[" + std::to_string(index) + "]";
    auto* entry = objc::cast<NSDictionary>(item);
    if (!entry) throw MalformedResource(where + " is not a dictionary");

    const std::optional<std::string> cellName = stringProperty(entry, "cell", where);
    if (!cellName) throw MalformedResource(where + " has no \"cell\"");
    PSCellType cell;
    if (!cellTypeNamed(*cellName, &cell)) {
        throw MalformedResource(where + ": cell \"" + *cellName +
                                "\" is not one of PSGroupCell, PSSwitchCell, PSButtonCell, "
                                "PSLinkCell, PSLinkListCell");
    }
    for (std::string_view key : {"key", "defaults", "PostNotification"}) {
        // The result is dropped because the loop at the end copies the value itself. "default" is
        // not in this list, so it may have any type, such as a switch's boolean.
        stringProperty(entry, key, where);  // checked for its type only
    }
    const std::string label = stringProperty(entry, "label", where).value_or("");

    Class detail = nullptr;
    if (auto detailName = stringProperty(entry, "detail", where)) {
        detail = objc_getClass(*detailName);
        // Leaving out "detail" is fine and gives none, but a name that is given must resolve to a
        // registered class.
        if (!detail) {
            throw MalformedResource(where + ": detail class \"" + *detailName + "\" is not loaded");
        }
    }
    const bool showsValue = cell == PSSwitchCell || cell == PSLinkListCell;
    auto specifier = PSSpecifier::preferenceSpecifierNamed(
        label, target, showsValue ? sel_registerName("setPreferenceValue:specifier:") : nullptr,
        showsValue ? sel_registerName("readPreferenceValue:") : nullptr, detail, cell);
    if (auto action = stringProperty(entry, "action", where)) {
        // An empty name has no colons and would pass the shape check as an action without
        // argument, so it is refused first.
        if (action->empty()) throw MalformedResource(where + ": \"action\" is empty");
        requireActionShape(*action, target, where);
        specifier->setAction(sel_registerName(*action));
    }
    // Copies the whole entry, including "cell", "label" and "action", so propertyForKey finds them
    // beside the typed fields.
    for (const auto& [key, value] : entry->entries())
        specifier->properties()->setObject(value, key);
    return specifier;
}

}  // namespace

SpecifierList specifiersFromResource(const NSDictionary* resource, id target) {
    SpecifierList list;
    try {
        // These messages have no subject because PSListController puts the resource's path and a
        // colon in front of them.
        if (!resource) throw MalformedResource("is not a property-list dictionary");
        list.title = stringProperty(resource, "title", "the list").value_or("");
        auto* items = objc::cast<NSArray>(resource->objectForKey("items"));
        // A missing "items" and one of another type both end here. An empty array passes and gives
        // an empty list without an error.
        if (!items) throw MalformedResource("has no \"items\" array");
        // Rows gather here and reach the result only after the last one passes: if items[2] is
        // malformed, the two finished rows are dropped and list.specifiers stays none.
        std::vector<objc::Ref<objc::Object>> specifiers;
        for (std::size_t i = 0; i < items->count(); ++i) {
            specifiers.push_back(specifierFromEntry(items->objectAtIndex(i), target, i));
        }
        list.specifiers = NSArray::arrayWithObjects(std::move(specifiers));
    } catch (const MalformedResource& malformed) {
        // The title was read before the items, so a failed item would otherwise leave it set
        // beside the error.
        list.title.clear();
        list.error = malformed.what();
    }
    return list;
}

}  // namespace preferences
