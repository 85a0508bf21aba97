// Property-list files, XML or binary, as the settings file, Info.plist files and specifier
// lists are stored. Values are NSString, NSNumber (boolean, integer, real), NSData, NSDate,
// NSArray and NSDictionary (string keys).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/foundation/NSDictionary.h"

namespace foundation {

// Files larger than this are not property lists of ours; they are refused unread.
inline constexpr std::size_t kMaxPropertyListBytes = 1 << 20;
// Deeper documents are refused: no file of the system nests more than a few levels, and a
// value tree this deep can still be destroyed on any ordinary thread.
inline constexpr std::size_t kMaxPropertyListDepth = 512;

// The value a property list's bytes hold, or none when they are not a whole, well-formed
// property list of the kinds above (never a partial result).
objc::Ref<objc::Object> propertyListFromBytes(std::string_view bytes);
// The value held by a property-list file on this machine, or none when the file is missing,
// unreadable, larger than kMaxPropertyListBytes or not a property list.
objc::Ref<objc::Object> propertyListFromFile(const std::filesystem::path& hostFile);

// The value as an XML property list, or "" when it holds something a property list cannot
// (another kind of object, a key that is not a string, nesting deeper than the limit).
std::string xmlPropertyList(const objc::Object* value);
// The value as a binary property list ("bplist00"), or "" as xmlPropertyList answers "".
std::string binaryPropertyList(const objc::Object* value);

}  // namespace foundation
