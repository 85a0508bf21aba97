// Checks made on a property list's bytes before libplist parses them, in time and memory
// linear in the bytes and without recursion.
//
// libplist 2.2 parses and frees recursively with no depth limit, checks binary documents for
// cycles by searching the whole path at every level (quadratic time over deep ones), and copies
// a binary object shared by several containers at every reference, so 352 bytes can expand to
// 10^8 values. The settings file is read by every app at start, on the app's own thread: these
// checks refuse such documents before libplist sees them.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace foundation::detail {

// The dates the reader and the writer carry: seconds since 2001-01-01T00:00:00Z of the first
// moment of the year 1 and of the year 10000, in the proleptic Gregorian calendar.
inline constexpr double kFirstDate = -63113904000.0;
inline constexpr double kPastLastDate = 252423993600.0;

struct PropertyListLimits {
    std::size_t maxDepth;           // containers and values on the deepest path, the top one 1
    std::size_t maxExpandedValues;  // values libplist makes, a shared object once per reference
};

struct CheckedPropertyList {
    // False when libplist will hand over some value other than the document's own: a binary
    // string with a lone UTF-16 surrogate (dropped), a binary integer past 64 bits, an XML
    // integer not written in plain decimal or past the 64-bit ranges, an XML date with a
    // fraction or in another form (libplist keeps whole seconds of the canonical form only).
    bool everyValueExact = true;
    // True when some ASCII string of a binary document holds U+0000: libplist cuts it there, so
    // the reader takes such strings from the bytes (binaryAsciiStringWithNul).
    bool asciiStringsWithNul = false;
};

// nullopt when the bytes are not a structurally sound binary property list within the limits,
// whose references form no cycle and whose dictionary keys hold no NUL character (on which
// libplist 2.2 aborts the process).
std::optional<CheckedPropertyList> checkBinaryPropertyList(std::string_view bytes,
                                                           const PropertyListLimits& limits);

// About the objects of a binary document that checkBinaryPropertyList accepted, for a reader
// that walks libplist's tree beside them: the top object; a container's references (an array's
// items, a dictionary's keys and then its values; none for other objects); the text of an ASCII
// string object that holds U+0000 (nullopt for any other object).
std::size_t binaryTopObject(std::string_view bytes);
std::vector<std::size_t> binaryReferences(std::string_view bytes, std::size_t object);
std::optional<std::string_view> binaryAsciiStringWithNul(std::string_view bytes,
                                                         std::size_t object);

// nullopt when the markup of an XML property list is cut short or nests deeper than the limit
// (every element counts a level, the outermost <plist> none).
std::optional<CheckedPropertyList> checkXmlPropertyList(std::string_view bytes,
                                                        std::size_t maxDepth);

}  // namespace foundation::detail
