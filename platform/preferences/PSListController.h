// PSListController: a settings page whose rows are specifiers, usually loaded from a specifier
// list resource of the controller's bundle.
//
// Its runtime methods, which the Settings app sends and subclasses override:
//   specifiers                          -> Ref<Object>: the rows (an NSArray), or none
//   loadSpecifiersFromPlistName:target: (NSString name, id target) -> Ref<Object>: NSArray or none
//   readPreferenceValue:                (PSSpecifier) -> Ref<Object>: the value a row shows
//   setPreferenceValue:specifier:       (value, PSSpecifier) -> void
//   viewDidLoad                         -> void
// Object results travel as Ref<Object>, so a fresh value belongs to whoever receives it.
//
// The platform's preference daemon is not part of this device, so the base class's value
// methods keep nothing: reading shows a row's "default" and changing stores nothing. A page
// that keeps its values overrides both, as every settings bundle here does.
#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSBundle.h"
#include "platform/preferences/PSSpecifier.h"

namespace preferences {

class PSListController : public objc::NSObject {
  public:
    static Class staticClass();
    explicit PSListController(Class cls = staticClass()) : NSObject(cls) {}

    // The bundle whose resources the page loads; the Settings app sets it when it makes the
    // page (the bundle it loaded, or the one of the page that links here).
    NSBundle* bundle() const noexcept { return bundle_.get(); }
    void setBundle(objc::Ref<NSBundle> bundle) { bundle_ = std::move(bundle); }

    // The title of the last resource loaded, "" before one.
    const std::string& title() const noexcept { return title_; }
    // Why the last load gave no specifiers ("Root.plist: items[2] has no \"cell\""), or "":
    // the Settings app reports it instead of showing a page.
    const std::string& specifierLoadError() const noexcept { return loadError_; }
    // Whether the base class's viewDidLoad has run.
    bool isViewLoaded() const noexcept { return viewLoaded_; }

    // What loadSpecifiersFromPlistName:target: runs: the specifiers of "<name>.plist" in the
    // bundle, with `target` as their target, or none (see specifierLoadError).
    objc::Ref<NSArray> loadSpecifiersFromPlistName(std::string_view name, id target);

  protected:
    // The page's rows, as on the device: none until a list is stored here.
    objc::Ref<NSArray> _specifiers;

  private:
    static objc::Ref<objc::Object> specifiersImp(id self, SEL);
    static objc::Ref<objc::Object> loadSpecifiersImp(id self, SEL, id name, id target);
    static objc::Ref<objc::Object> readPreferenceValueImp(id self, SEL, id specifier);
    static void setPreferenceValueImp(id self, SEL, id value, id specifier);
    static void viewDidLoadImp(id self, SEL);

    objc::Ref<NSBundle> bundle_;
    std::string title_;
    std::string loadError_;
    bool viewLoaded_ = false;
};

}  // namespace preferences

using preferences::PSListController;
