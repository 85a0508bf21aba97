/*
 * Registers the settings page's class with its runtime methods and loads its rows. A message
 * arrives at a static function, which casts its arguments and, where it needs the page, the
 * receiver. Loading goes from the bundle's path through specifiersFromResource, and the page keeps
 * the title and error text. The rows are only returned: nothing here stores them in _specifiers,
 * the field that the specifiers message answers.
 */
#include "platform/preferences/PSListController.h"

#include "platform/preferences/specifier_list.h"

namespace preferences {

Class PSListController::staticClass() {
    static Class cls = [] {
        Class c = objc::registerClass("PSListController", NSObject::staticClass(),
                                      objc::factoryFor<PSListController>());
        objc::addMethod<objc::Ref<objc::Object>>(c, "specifiers", specifiersImp);
        // The template arguments leave out self and the selector, and a sender must use the same
        // result and argument types to pass the signature check.
        objc::addMethod<objc::Ref<objc::Object>, id, id>(
            c, "loadSpecifiersFromPlistName:target:", loadSpecifiersImp);
        objc::addMethod<objc::Ref<objc::Object>, id>(
            c, "readPreferenceValue:", readPreferenceValueImp);
        objc::addMethod<void, id, id>(c, "setPreferenceValue:specifier:", setPreferenceValueImp);
        objc::addMethod<void>(c, "viewDidLoad", viewDidLoadImp);
        return c;
    }();
    return cls;
}

objc::Ref<NSArray> PSListController::loadSpecifiersFromPlistName(std::string_view name, id target) {
    const std::string file = std::string(name) + ".plist";
    const std::string path = bundle_ ? bundle_->pathForResource(name, "plist") : "";
    if (path.empty()) {
        loadError_ = file + ": no such resource in " +
                     (bundle_ ? "the bundle " + bundle_->bundlePath()
                              : std::string("a page without a bundle"));
        return nullptr;
    }
    SpecifierList list =
        specifiersFromResource(NSDictionary::dictionaryWithContentsOfFile(path), target);
    // Success also clears the text of an earlier failure.
    loadError_ = list.error.empty() ? "" : path + ": " + list.error;
    title_ = list.title;
    return list.specifiers;
}

objc::Ref<objc::Object> PSListController::specifiersImp(id self, SEL) {
    return static_cast<PSListController*>(self)->_specifiers;
}

objc::Ref<objc::Object> PSListController::loadSpecifiersImp(id self, SEL, id name, id target) {
    auto* text = objc::cast<NSString>(name);
    if (!text) return nullptr;
    return static_cast<PSListController*>(self)->loadSpecifiersFromPlistName(text->utf8(), target);
}

objc::Ref<objc::Object> PSListController::readPreferenceValueImp(id, SEL, id specifier) {
    auto* row = objc::cast<PSSpecifier>(specifier);
    // The row's properties hold the value, so the result takes its own reference.
    return row ? objc::Ref<objc::Object>::retain(row->propertyForKey("default")) : nullptr;
}

void PSListController::setPreferenceValueImp(id, SEL, id, id) {}

void PSListController::viewDidLoadImp(id self, SEL) {
    // An override that does not call this through sendSuper leaves isViewLoaded() false.
    static_cast<PSListController*>(self)->viewLoaded_ = true;
}

}  // namespace preferences
