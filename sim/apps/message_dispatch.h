// Sending a message that a protocol line names. The runtime's sends are typed, so the host
// looks up the method's recorded signature and picks the matching typed send from a table of
// the forms map classes use: a result of nothing, BOOL, an object (or an owning reference to
// one), a double, an integer, and
// one argument of those kinds or none. The line's argument is converted to the parameter's
// type; an argument that does not fit is an error, never a guess.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "sim/apps/object_table.h"
#include "sim/apps/protocol/command.h"
#include "sim/result.h"

namespace sim::apps {

// The JSON form of an object: null for none, strings and numbers (booleans for boolean
// numbers) as themselves, arrays and dictionaries element by element, and any other object
// as {"id": ..., "class": ..., "description": ...}, entering it into the table.
nlohmann::ordered_json objectToJson(id object, ObjectTable& objects);

// The runtime value of an argument for an object parameter: nil as none, YES/NO as boolean
// numbers, numbers as numbers, a string as a string (as a URL when the selector's last part
// ends in "URL:", which is how map classes take URLs), an object id as that object.
// An error when an object id names no object, or a string for a URL is no URL.
sim::Result<objc::Ref<objc::Object>> objectArgument(const Argument& argument,
                                                    const std::string& selector,
                                                    const ObjectTable& objects);

// Sends `selector` to `receiver` with the argument, and answers the result as JSON.
sim::Result<nlohmann::ordered_json> sendMessage(id receiver, const std::string& selector,
                                                const std::optional<Argument>& argument,
                                                ObjectTable& objects);

}  // namespace sim::apps
