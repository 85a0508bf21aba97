/*
 * Registers the root settings page as a runtime class and answers its messages by passing the work
 * on: rows come from the inherited plist loader, values go through the preference file functions,
 * and the buttons call the respring and URL helpers. staticClass does the registering on its first
 * call, so it has to run before the class is looked up by name. The methods are static functions
 * that receive the page as self.
 */
#include "duskveilsettings/DVRootListController.h"

#include "duskveilsettings/open_external_url.h"
#include "duskveilsettings/preference_values.h"
#include "duskveilsettings/respring.h"
#include "duskveilsettings/social_profile.h"
#include "duskveilsettings/support_mail.h"
#include "platform/objc/send_super.h"

namespace duskveilsettings {

Class DVRootListController::staticClass() {
    // The static's initialiser runs once, so later calls return the same class and never register
    // the name twice.
    static Class cls = [] {
        using objc::Ref;
        using objc::Object;
        Class c = objc::registerClass("DVRootListController", PSListController::staticClass(),
                                      objc::factoryFor<DVRootListController>());
        objc::addMethod<Ref<Object>>(c, "specifiers", specifiers);
        objc::addMethod<void>(c, "respring", respring);
        objc::addMethod<void>(c, "openEmail", openEmail);
        objc::addMethod<void>(c, "openTwitter", openTwitter);
        objc::addMethod<void>(c, "viewDidLoad", viewDidLoad);
        objc::addMethod<Ref<Object>, id>(c, "readPreferenceValue:", readPreferenceValue);
        objc::addMethod<void, id, id>(c, "setPreferenceValue:specifier:", setPreferenceValue);
        return c;
    }();
    return cls;
}

objc::Ref<objc::Object> DVRootListController::specifiers(id self, SEL) {
    auto* page = static_cast<DVRootListController*>(self);
    // Loaded once: a list once stored, even an empty one, is the page's for good.
    if (!page->_specifiers) {
        objc::Ref<objc::Object> loaded = objc::send<objc::Ref<objc::Object>>(
            self, "loadSpecifiersFromPlistName:target:", NSString::string("Root"), self);
        // The local reference ends with this block, so the page retains the array for itself.
        page->_specifiers = objc::Ref<NSArray>::retain(objc::cast<NSArray>(loaded.get()));
    }
    return page->_specifiers;
}

void DVRootListController::respring(id, SEL) {
    restartUserInterface();
}

void DVRootListController::openEmail(id, SEL) {
    openExternalURL(supportMailURL());
}

void DVRootListController::openTwitter(id, SEL) {
    openExternalURL(socialProfileURL());
}

void DVRootListController::viewDidLoad(id self, SEL cmd) {
    // Lookup starts at PSListController; starting at the page's own class would find this method
    // again and recurse.
    objc::sendSuper<void>(PSListController::staticClass(), self, cmd);
}

objc::Ref<objc::Object> DVRootListController::readPreferenceValue(id, SEL, id specifier) {
    return readStoredValue(objc::cast<PSSpecifier>(specifier));
}

// A null row is ignored by storeValue: nothing is written and nothing is posted.
void DVRootListController::setPreferenceValue(id, SEL, id value, id specifier) {
    storeValue(value, objc::cast<PSSpecifier>(specifier));
}

}  // namespace duskveilsettings
