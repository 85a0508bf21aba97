// GMSMapStyle: a parsed style document of the Google Maps SDK.
//
// +styleWithJSONString:error: parses the text of a style declaration: a JSON array of rules,
// each an object whose optional "featureType" and "elementType" are strings and whose
// "stylers" is an array of objects. Text that is not valid JSON or not such an array answers
// none, and an error output, when one is given, receives none as well (the stand-in describes
// no errors). So does a document nested more than 256 levels deep (a style has four). Every
// successful call makes a new style.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/foundation/NSArray.h"
#include "platform/objc/nsobject.h"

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
