// boolValue: the truth of a stored value, as the injector takes it from the settings file.
//
//   none                 false
//   a boolean            its own value
//   an integer or real   true when it is not zero
//   a string             the device's NSString rule: skip leading white space, then an optional
//                        "+" or "-", then any leading zeros; true when the next character is
//                        one of "Y", "y", "T", "t" or a digit 1-9, false otherwise
//                        ("YES", "true", "1", "  007", "-1" are true; "NO", "0", "", "x" false)
//   anything else        false (data, dates, arrays, dictionaries)
#pragma once

#include "platform/objc/object.h"

namespace foundation {

bool boolValue(const objc::Object* value);

}  // namespace foundation
