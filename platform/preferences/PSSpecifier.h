// PSSpecifier: the Preferences framework's descriptor of one row of a settings page.
#pragma once

#include <string_view>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"

namespace preferences {

// The kinds of row this framework offers; the numbers are the device's.
enum PSCellType {
    PSGroupCell = 0,
    PSLinkCell = 1,
    PSLinkListCell = 2,
    PSSwitchCell = 6,
    PSButtonCell = 13,
};

// The name a specifier list resource gives a cell kind ("PSSwitchCell"), and back; false
// for a name this framework does not offer.
const char* cellTypeName(PSCellType type);
bool cellTypeNamed(std::string_view name, PSCellType* type);

class PSSpecifier : public objc::NSObject {
  public:
    static Class staticClass();
    explicit PSSpecifier(Class cls = staticClass());

    // preferenceSpecifierNamed:target:set:get:detail:cell:edit: (edit panes are not offered).
    static objc::Ref<PSSpecifier> preferenceSpecifierNamed(std::string_view name, id target,
                                                           SEL setter, SEL getter, Class detail,
                                                           PSCellType cell);

    // The row's title (its "label"); never none.
    NSString* name() const noexcept { return name_.get(); }
    // Every property of the row's entry in its resource ("key", "defaults", "default", ...).
    NSMutableDictionary* properties() const noexcept { return properties_.get(); }
    // The property named `key`, or none.
    id propertyForKey(std::string_view key) const { return properties_->objectForKey(key); }
    void setProperty(id value, std::string_view key) { properties_->setObject(value, key); }

    // The object that receives the row's value messages and its action. Not retained, as on
    // the device: a controller owns its specifiers, and they point back at it.
    id target() const noexcept { return target_; }
    void setTarget(id target) noexcept { target_ = target; }

    PSCellType cellType() const noexcept { return cell_; }
    // The messages that read and change the row's value, sent to the target: none for rows
    // that show no value.
    SEL getter() const noexcept { return getter_; }
    SEL setter() const noexcept { return setter_; }
    // The message a tap sends to the target ("respring", "openPackageLink:"), or none. An
    // action with an argument receives the specifier.
    SEL action() const noexcept { return action_; }
    void setAction(SEL action) noexcept { action_ = action; }
    // The controller class of the page a link row opens, or none.
    Class detailControllerClass() const noexcept { return detail_; }

    std::string description() const override;

  private:
    objc::Ref<NSString> name_;
    objc::Ref<NSMutableDictionary> properties_;
    id target_ = nil;
    PSCellType cell_ = PSGroupCell;
    SEL getter_ = nullptr;
    SEL setter_ = nullptr;
    SEL action_ = nullptr;
    Class detail_ = nullptr;
};

}  // namespace preferences

using preferences::PSCellType;
using preferences::PSSpecifier;
