// Specifier list resources: a dictionary with a "title" and an "items" array, one entry per
// row, as the Preferences framework reads them. Each entry has a "cell" (PSGroupCell,
// PSSwitchCell, PSButtonCell, PSLinkCell or PSLinkListCell), a "label", and where it applies
// "key", "defaults", "default", "PostNotification", "action" and "detail"; every property of
// the entry is kept in the specifier's properties.
#pragma once

#include <string>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/preferences/PSSpecifier.h"

namespace preferences {

struct SpecifierList {
    std::string title;              // the page title, "" without one
    objc::Ref<NSArray> specifiers;  // none exactly when `error` says why
    std::string error;              // what is wrong with the resource, naming the item
};

// The specifiers of a resource, in its order, each with `target` as the receiver of its value
// messages and its action. Value rows (switches and list choices) read and change their value
// with readPreferenceValue: and setPreferenceValue:specifier:. A resource that breaks the form
// above gives no specifiers and an error, as does a row whose "action" names a method of the
// target that a tap cannot send (one that answers a value or takes other arguments).
SpecifierList specifiersFromResource(const NSDictionary* resource, id target);

}  // namespace preferences
