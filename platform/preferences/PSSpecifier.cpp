/*
 * Builds row descriptors and translates cell kinds to resource names and back through one table. A
 * new specifier starts with an empty name and an empty dictionary, so both exist however it was
 * made. preferenceSpecifierNamed then fills the remaining fields except the action and the
 * properties, which its caller sets.
 */
#include "platform/preferences/PSSpecifier.h"

namespace preferences {

namespace {

struct CellName {
    PSCellType type;
    const char* name;
};
constexpr CellName kCellNames[] = {
    {PSGroupCell, "PSGroupCell"},       {PSLinkCell, "PSLinkCell"},
    {PSLinkListCell, "PSLinkListCell"}, {PSSwitchCell, "PSSwitchCell"},
    {PSButtonCell, "PSButtonCell"},
};

}  // namespace

const char* cellTypeName(PSCellType type) {
    for (const CellName& c : kCellNames) {
        if (c.type == type) return c.name;
    }
    // Reached for a value that has no table row, such as 3.
    return "?";
}

bool cellTypeNamed(std::string_view name, PSCellType* type) {
    for (const CellName& c : kCellNames) {
        // The match is exact and case-sensitive. On a miss `*type` stays unwritten, so a caller
        // must test the result before reading it.
        if (name == c.name) {
            *type = c.type;
            return true;
        }
    }
    return false;
}

Class PSSpecifier::staticClass() {
    static Class cls = objc::registerClass("PSSpecifier", NSObject::staticClass(),
                                           objc::factoryFor<PSSpecifier>());
    return cls;
}

PSSpecifier::PSSpecifier(Class cls)
    : NSObject(cls), name_(NSString::string("")), properties_(NSMutableDictionary::dictionary()) {}

objc::Ref<PSSpecifier> PSSpecifier::preferenceSpecifierNamed(std::string_view name, id target,
                                                             SEL setter, SEL getter, Class detail,
                                                             PSCellType cell) {
    auto specifier = objc::make<PSSpecifier>();
    specifier->name_ = NSString::string(name);
    specifier->target_ = target;
    specifier->setter_ = setter;
    specifier->getter_ = getter;
    specifier->detail_ = detail;
    specifier->cell_ = cell;
    return specifier;
}

std::string PSSpecifier::description() const {
    return std::string("<PSSpecifier ") + cellTypeName(cell_) + " \"" + name_->utf8() + "\">";
}

}  // namespace preferences
