/*
 * Registers a second list page, whose rows load from their own plist and are then kept in the
 * instance. A tap sends openPackageLink: with the row, whose name alone decides the URL that is
 * built and handed to the application.
 */
#include "duskveilsettings/MyTweaksController.h"

#include "duskveilsettings/open_external_url.h"
#include "duskveilsettings/package_link.h"

namespace duskveilsettings {

Class MyTweaksController::staticClass() {
    static Class cls = [] {
        Class c = objc::registerClass("MyTweaksController", PSListController::staticClass(),
                                      objc::factoryFor<MyTweaksController>());
        objc::addMethod<objc::Ref<objc::Object>>(c, "specifiers", specifiers);
        objc::addMethod<void, id>(c, "openPackageLink:", openPackageLink);
        return c;
    }();
    return cls;
}

objc::Ref<objc::Object> MyTweaksController::specifiers(id self, SEL) {
    auto* page = static_cast<MyTweaksController*>(self);
    // Null means not loaded yet; an empty array is not null, so it is kept and not loaded again.
    if (!page->_specifiers) {
        objc::Ref<objc::Object> loaded = objc::send<objc::Ref<objc::Object>>(
            self, "loadSpecifiersFromPlistName:target:", NSString::string("my_tweaks"), self);
        page->_specifiers = objc::Ref<NSArray>::retain(objc::cast<NSArray>(loaded.get()));
    }
    return page->_specifiers;
}

void MyTweaksController::openPackageLink(id, SEL, id specifier) {
    auto* row = objc::cast<PSSpecifier>(specifier);
    // The row's name is read below, so a null row has to stop here.
    if (!row) return;
    // A title that makes no valid URL gives none, and opening none hands nothing over.
    openExternalURL(packagePageURL(row->name()));
}

}  // namespace duskveilsettings
