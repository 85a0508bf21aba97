// The built-in night style for map views of the Google Maps SDK: a style declaration of 21
// rules (a JSON array, one line, 2831 bytes), handed whole and unchanged to
// +[GMSMapStyle styleWithJSONString:error:] each time the night style is built.
#pragma once

#include <string_view>

namespace duskveil {

extern const std::string_view NightStyleJSON;

}  // namespace duskveil
