// MyTweaksController: the page of the maker's other products, from the bundle's "my_tweaks"
// list. Tapping a product opens its page in the package store.
//
// Runtime methods, in this order: specifiers (-> Ref<Object>), openPackageLink: (PSSpecifier).
#pragma once

#include "platform/preferences/PSListController.h"

namespace duskveilsettings {

class MyTweaksController : public PSListController {
  public:
    static Class staticClass();
    explicit MyTweaksController(Class cls = staticClass()) : PSListController(cls) {}

  private:
    static objc::Ref<objc::Object> specifiers(id self, SEL);
    static void openPackageLink(id self, SEL, id specifier);
};

}  // namespace duskveilsettings
