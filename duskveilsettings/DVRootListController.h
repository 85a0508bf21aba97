// DVRootListController: the root settings page. Its rows come from the bundle's "Root" list;
// each value row names its preference file, key and change notification in its properties.
//
// Runtime methods, in this order: specifiers, respring, openEmail, openTwitter, viewDidLoad,
// readPreferenceValue:, setPreferenceValue:specifier: (signatures as PSListController's).
#pragma once

#include "platform/preferences/PSListController.h"

namespace duskveilsettings {

class DVRootListController : public PSListController {
  public:
    static Class staticClass();
    explicit DVRootListController(Class cls = staticClass()) : PSListController(cls) {}

  private:
    static objc::Ref<objc::Object> specifiers(id self, SEL);
    static void respring(id self, SEL);
    static void openEmail(id self, SEL);
    static void openTwitter(id self, SEL);
    static void viewDidLoad(id self, SEL);
    static objc::Ref<objc::Object> readPreferenceValue(id self, SEL, id specifier);
    static void setPreferenceValue(id self, SEL, id value, id specifier);
};

}  // namespace duskveilsettings
