// GMSMapStyle: a parsed style document of the Google Maps SDK.
//
// +styleWithJSONString:error: parses the text of a style declaration, a document of the Google
// style format (see sim/maps/drawing/google_style.h): a JSON array of rules, each an object
// whose optional "featureType" and "elementType" name types of the format and whose "stylers"
// is an array of objects. A document the format refuses (not JSON, not such an array, an
// unknown type, a styler value of the wrong kind, nesting more than 256 levels deep) answers
// none, and an error output, when one is given, receives none as well (the stand-in describes
// no errors). Every successful call makes a new style.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/foundation/NSArray.h"
#include "platform/objc/nsobject.h"
#include "sim/maps/drawing/google_style.h"

namespace sim::maps {

class GMSMapStyle : public objc::NSObject {
  public:
    struct Styler {
        std::string name;   // "color", "lightness", "visibility", ...
        std::string value;  // the JSON text of the value: "\"#242f3e\"", "-80"
    };
    struct Rule {
        std::string featureType;  // "all" when the rule names none
        std::string elementType;  // "all" when the rule names none
        std::vector<Styler> stylers;
        sim::maps::drawing::StyleRule drawn;  // what the rule does to the map's look
    };

    static Class staticClass();
    explicit GMSMapStyle(Class cls = staticClass()) : NSObject(cls) {}

    // The style of a document, or none (what the class method answers).
    static objc::Ref<GMSMapStyle> styleWithJSONString(const std::string& json);
    // How many documents the class method was asked to parse in this process, accepted or not.
    static std::uint64_t parseCount() noexcept { return parses_.load(std::memory_order_relaxed); }

    const std::vector<Rule>& rules() const noexcept { return rules_; }
    // The rules as a list of {"featureType", "elementType", "stylers": [{name: value}]}.
    objc::Ref<foundation::NSArray> rulesDescription() const;

    std::string description() const override;

  private:
    std::vector<Rule> rules_;
    static inline std::atomic<std::uint64_t> parses_{0};
};

}  // namespace sim::maps
