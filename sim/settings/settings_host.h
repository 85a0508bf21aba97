// The Settings app of the simulated device: it finds a preference bundle through its
// PreferenceLoader entry, loads the bundle, makes the principal class by name and drives the
// page's rows and actions by message, as the device's Settings app does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSArray.h"
#include "platform/preferences/PSListController.h"
#include "sim/result.h"

namespace sim {

inline constexpr std::string_view kDuskveilEntry =
    "/Library/PreferenceLoader/Preferences/duskveilsettings.plist";

// One row as the page shows it.
struct SettingsRow {
    std::string cell;  // "PSSwitchCell", ...
    std::string label;
    std::string key;     // the stored value's key, "" for rows without one
    std::string value;   // what readPreferenceValue: answers: "on", "off", a description, "(none)"
    std::string action;  // the action's selector, or ""
    std::string detail;  // the class of the page a link row opens, or ""
    std::string page;    // the name a link row's page goes by ("id", else the label)
};

class SettingsPage {
  public:
    const std::string& title() const noexcept { return title_; }
    PSListController* controller() const noexcept { return controller_.get(); }
    // The rows, with the values read now through each row's getter.
    // An error when the Settings app's lock cannot be taken.
    Result<std::vector<SettingsRow>> rows() const;

    // Sends the switch row with this key its setter (setPreferenceValue:specifier:); an error
    // when the page has no such switch.
    Status setSwitch(std::string_view key, bool on) const;
    // After setSwitch: nothing when the switch now shows `on` (read again through its getter,
    // so from the file); else an Error saying the change was not made and what the file holds.
    // The page refuses to replace a file it cannot read as it is, so a set may store nothing.
    Status checkSwitchShows(std::string_view key, bool on) const;
    // Runs the action of the row with this label: the selector alone, or with the row's
    // specifier when it takes an argument ("openPackageLink:"); an error when no row of that
    // label has an action.
    Status tap(std::string_view label) const;
    // The page that a link row opens, by its page name (see SettingsRow::page).
    Result<SettingsPage> linkedPage(std::string_view name) const;

    // A page of a controller class, shown from a bundle's resources, or what keeps it from
    // being shown ("Root.plist: items[2] has no \"cell\"").
    static Result<SettingsPage> open(Class controllerClass, objc::Ref<NSBundle> bundle);

  private:
    PSSpecifier* find(std::string_view what, bool (*matches)(PSSpecifier*, std::string_view)) const;

    objc::Ref<PSListController> controller_;
    objc::Ref<NSArray> specifiers_;
    objc::Ref<NSBundle> bundle_;
    std::string title_;
};

// The root page of the bundle that a PreferenceLoader entry names, or why it cannot be shown.
Result<SettingsPage> openSettingsEntry(std::string_view entryDevicePath = kDuskveilEntry);

}  // namespace sim
