// The encodings an XML property list may come in besides plain UTF-8, as the platform's reader
// takes them: UTF-8 after a byte-order mark, and UTF-16 in either byte order, with a mark or,
// without one, told by the zero bytes of its "<?xml" declaration. libplist 2.2 reads UTF-8
// only, so such a document is turned into UTF-8 before it is parsed; plain UTF-8 and binary
// documents are never copied.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace foundation::detail {

enum class XmlEncoding {
    Utf8,          // no mark, no zero byte in the first four: libplist's own
    Utf8WithMark,  // EF BB BF
    Utf16Little,   // FF FE, or "<?" as 3C 00 3F 00
    Utf16Big,      // FE FF, or "<?" as 00 3C 00 3F
    Unrecognised,  // a zero byte among the first four in no pattern above (UTF-32, say)
};

// The encoding that the first bytes of an XML document show.
XmlEncoding xmlEncoding(std::string_view bytes) noexcept;

// The document as UTF-8 without a byte-order mark, for Utf8WithMark, Utf16Little and
// Utf16Big; nullopt when its bytes are not text in that encoding (an odd length of UTF-16, a
// lone surrogate) or for any other encoding.
std::optional<std::string> xmlAsUtf8(std::string_view bytes, XmlEncoding encoding);

}  // namespace foundation::detail
