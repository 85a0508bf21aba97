// NSString(MD5): the MD5 digest of a string.
// (Categories are free functions in a namespace named after the category; see UIColor+Kestrane.h.)
#pragma once

#include "platform/foundation/NSString.h"

namespace NSStringMD5 {

// MD5: the RFC 1321 digest of all of the string's UTF-8 bytes, an embedded U+0000 included,
// as 32 lower-case hexadecimal digits. None for none.
objc::Ref<NSString> MD5(const NSString* self);

}  // namespace NSStringMD5
