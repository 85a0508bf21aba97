// Property lists as `duskveil defaults` and `duskveil plist` show them: read through the
// project's property-list layer with a clear error where the layer answers none, printed as
// plutil -p prints, and as JSON where JSON can hold the value.
#pragma once

#include <filesystem>
#include <string>

#include "platform/objc/object.h"
#include "platform/objc/ref.h"
#include "sim/result.h"
#include "tools/commands/json_output.h"

namespace tools {

// What the value read is for: to show it, or to write it back changed or converted, which a
// file holding a value the layer cannot carry exactly refuses (the file is left as it is).
enum class ReadFor { Showing, Rewriting };

// The value of the property-list file at a host path; `shown` names it in errors.
sim::Result<objc::Ref<objc::Object>> readPropertyListFile(const std::filesystem::path& file,
                                                          const std::string& shown,
                                                          ReadFor purpose = ReadFor::Showing);
// The value as plutil -p prints it: {…} and […] with one entry a line, "key" => value,
// strings quoted, booleans true/false, data and dates described. No line break at the end.
std::string printedValue(const objc::Object* value, int indent = 0);
// The value as JSON, or an error for what JSON cannot hold (data, dates).
sim::Result<Json> jsonValue(const objc::Object* value);

}  // namespace tools
