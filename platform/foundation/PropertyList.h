// Property-list files, XML or binary, as the settings file, Info.plist files and specifier
// lists are stored. Values are NSString, NSNumber (boolean, integer over the signed and the
// unsigned 64-bit ranges, real), NSData, NSDate, NSArray and NSDictionary (string keys).
//
// A read runs on the caller's thread. It checks the bytes first, in linear time and without
// recursion (PropertyListCheck.h), and only then lets libplist 2.2 parse them; libplist
// recurses while parsing and freeing, so the depth limit below is what bounds a read's stack:
// a read uses at most kPropertyListReadStackBytes of the caller's stack, measured on the
// deepest document the limit lets through (binary and XML, in release and sanitizer builds).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/foundation/NSDictionary.h"

namespace foundation {

// XML is read in UTF-8, also after a byte-order mark, and in UTF-16 of either byte order, with
// a mark or without one (told by the zero bytes of its "<?xml" declaration), as the platform's
// reader takes it; a value read from such a file is written back as any other, in UTF-8.
//
// Files larger than this are not property lists of ours; they are refused unread.
inline constexpr std::size_t kMaxPropertyListBytes = 1 << 20;
// Deeper documents are refused: no file of the system nests more than a few levels.
inline constexpr std::size_t kMaxPropertyListDepth = 512;
// A binary document may hold an object once and refer to it from many containers; libplist
// makes a copy at every reference. A document that would expand to more values than this is
// refused unparsed. The system's largest files (the specifier lists, a settings file with a
// switch for every app of a full device) hold a few hundred to a few thousand values.
inline constexpr std::size_t kMaxPropertyListExpandedValues = std::size_t{1} << 16;
// The most of the caller's stack a read uses, freeing what it read included. Measured on the
// deepest documents the depth limit lets through: about 56 KiB in a release build (libplist's
// binary parser is the deepest part), about 208 KiB in a debug build under AddressSanitizer and
// about 1000 KiB under ThreadSanitizer, whose frames are several times larger.
#if defined(__SANITIZE_THREAD__)
inline constexpr std::size_t kPropertyListReadStackBytes = std::size_t{1536} << 10;
#else
inline constexpr std::size_t kPropertyListReadStackBytes = std::size_t{256} << 10;
#endif

struct PropertyListContent {
    objc::Ref<objc::Object> value;  // none when the bytes are not a whole property list
    // False when some value could not be read exactly as the document holds it (a string with a
    // lone UTF-16 surrogate, an integer past 64 bits, an XML integer or date libplist rounds):
    // the value is fine to consult, but writing it back would change the file.
    bool everyValueExact = true;
    // With no value: the bytes are a property list that this layer refuses for its own reasons
    // (nested past kMaxPropertyListDepth, more values than kMaxPropertyListExpandedValues), or
    // bytes that show an encoding they are no text of (UTF-16 with a lone surrogate, UTF-32),
    // which other readers may take. Such a file is no garbage to be replaced: a writer leaves it
    // as it is.
    bool refusedByLimits = false;
};

// The value a property list's bytes hold, or none when they are not a whole, well-formed
// property list of the kinds above within the limits (never a partial result).
PropertyListContent propertyListContentFromBytes(std::string_view bytes);
inline objc::Ref<objc::Object> propertyListFromBytes(std::string_view bytes) {
    return propertyListContentFromBytes(bytes).value;
}

enum class PropertyListFileStatus {
    Read,
    Missing,           // no file at the path
    Unreadable,        // there, but not read: permission, an I/O error, not a regular file,
                       // larger than kMaxPropertyListBytes
    NotAPropertyList,  // read whole, but its bytes are not a property list of ours
    BeyondLimits,      // read whole, a property list this layer refuses for its own limits, or
                   // bytes of an encoding it does not read (PropertyListContent::refusedByLimits)
};

struct PropertyListFile {
    PropertyListFileStatus status = PropertyListFileStatus::Missing;
    PropertyListContent content;  // for Read
};

// A property-list file on this machine, read whole. The path is text (a std::filesystem::path
// converts to it): the read only hands it to open.
PropertyListFile readPropertyListFile(const std::string& hostFile);
// The value held by a property-list file, or none when it is missing, unreadable or not a
// property list.
inline objc::Ref<objc::Object> propertyListFromFile(const std::string& hostFile) {
    return readPropertyListFile(hostFile).content.value;
}

// The value as a property list's bytes, or "" when it holds something a property list cannot
// (another kind of object, a key that is not a string, nesting deeper than the limit). XML,
// readable and mendable in any editor, unless a value needs the binary form to be kept exactly:
// a date with a fraction of a second or outside the years 1 to 9999, a string holding a
// character XML 1.0 cannot carry (U+0000 and the other control characters but tab, line feed
// and carriage return; U+FFFE, U+FFFF). Binary also when the XML would be larger than
// kMaxPropertyListBytes; "" when even the binary form would be, since no reader takes it back.
std::string serializedPropertyList(const objc::Object* value);
// The value in one form asked for: XML, or "" also when some value needs the binary form to be
// kept exactly (see above); binary ("bplist00"), for every value of ours.
std::string xmlPropertyList(const objc::Object* value);
std::string binaryPropertyList(const objc::Object* value);

}  // namespace foundation
