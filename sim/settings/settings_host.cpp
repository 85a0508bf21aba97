/*
 * Turns a preference bundle into a page that can be read and operated by message. The entry file
 * leads to the bundle, whose executable is loaded before its controller class is looked up; the
 * page then makes the controller and keeps the rows it answers. Later calls work on those kept
 * rows. Reading the values, setting a switch, checking it and tapping each hold the device-wide
 * lock until they return, so none of them may be called by a thread that already holds it. A
 * linked page goes through the same opening step with the same bundle.
 */
#include "sim/settings/settings_host.h"

#include <dlfcn.h>

#include "platform/device/device_root.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "sim/settings/settings_app_lock.h"

namespace sim {

namespace {

// A value that is not a string reads as "", just like an empty one, so callers take "" to mean
// that the row has no such property.
std::string stringProperty(const PSSpecifier* row, std::string_view key) {
    auto* text = objc::cast<NSString>(row->propertyForKey(key));
    return text ? text->utf8() : "";
}

// Used both to list a link row and to find it again, so a name reported by rows() is one that
// linkedPage() accepts. A row labelled "Sounds" without an id goes by "Sounds".
std::string pageName(const PSSpecifier* row) {
    std::string id = stringProperty(row, "id");
    return id.empty() ? row->name()->utf8() : id;
}

std::string shownValue(const objc::Object* value) {
    if (!value) return "(none)";
    // The kind matters, not just the class: a boolean true reads "on", while an integer 1 goes on
    // to describe(). The const_cast only suits the cast's parameter; nothing is changed.
    if (auto* number = objc::cast<NSNumber>(const_cast<objc::Object*>(value));
        number && number->kind() == NSNumber::Kind::Boolean) {
        return number->boolValue() ? "on" : "off";
    }
    return objc::describe(value);
}

// Why the dynamic loader refuses a bundle's executable ("…: cannot allocate memory", a missing
// library), asked again here: the platform's load is silent, as on the device.
std::string loaderRefusal(const NSBundle& bundle) {
    auto* name = objc::cast<NSString>(bundle.infoDictionary()->objectForKey("CFBundleExecutable"));
    if (!name) return "its Info.plist names no CFBundleExecutable";
    const std::string executable = bundle.bundlePath() + "/" + name->utf8();
    const std::optional<std::filesystem::path> file = device::hostPath(executable);
    if (!file) return executable + " is not a device path";
    // RTLD_NOW resolves every function symbol at once, so a missing one is reported here and not
    // at a later call. The handle is wanted only for the diagnosis and is closed again.
    void* handle = ::dlopen(file->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle) {
        ::dlclose(handle);
        return "the loader took it on a second try";
    }
    // dlerror clears its message as it returns it, so it is called once and the pointer kept for
    // both the test and the answer.
    const char* why = ::dlerror();
    return why ? why : "the loader gave no reason";
}

// A null dictionary also gives "", which lets openSettingsEntry pass on a failed lookup and test
// only the final string.
std::string dictionaryString(const NSDictionary* dictionary, std::string_view key) {
    auto* text = dictionary ? objc::cast<NSString>(dictionary->objectForKey(key)) : nullptr;
    return text ? text->utf8() : "";
}

}  // namespace

Result<SettingsPage> SettingsPage::open(Class controllerClass, objc::Ref<NSBundle> bundle) {
    const std::string name = controllerClass ? class_getName(controllerClass) : "(none)";
    objc::Ref<objc::Object> made = objc::createInstance(controllerClass);
    auto* controller = objc::cast<PSListController>(made.get());
    if (!controller) return failure("class " + name + " is not a list controller");
    SettingsPage page;
    page.controller_ = objc::Ref<PSListController>::retain(controller);
    // The page takes its own reference before the next line moves the argument away; linkedPage()
    // hands this one to the child page.
    page.bundle_ = bundle;
    // The controller gets its bundle before viewDidLoad and the request for its specifiers, so
    // that it is there when the rows are built.
    controller->setBundle(std::move(bundle));
    objc::send<void>(controller, "viewDidLoad");
    objc::Ref<objc::Object> rows = objc::send<objc::Ref<objc::Object>>(controller, "specifiers");
    // An answer that is not an array leaves this empty and ends in the error below. The page
    // retains the array itself because the local reference goes when this function returns.
    page.specifiers_ = objc::Ref<NSArray>::retain(objc::cast<NSArray>(rows.get()));
    if (!page.specifiers_) {
        const std::string& why = controller->specifierLoadError();
        return failure("the page " + name +
                       " has no rows: " + (why.empty() ? "its specifiers answered none" : why));
    }
    page.title_ = controller->title();
    return page;
}

// The lock is held over the whole loop, so no other holder can write between the reading of two
// rows. A row without a getter keeps an empty value, whereas a getter that answers null is shown
// as "(none)".
Result<std::vector<SettingsRow>> SettingsPage::rows() const {
    // Each getter reads the preference file: one action of the device at a time.
    Result<SettingsAppLock> oneActionAtATime = SettingsAppLock::take();
    if (!oneActionAtATime) return std::move(oneActionAtATime).error();
    std::vector<SettingsRow> rows;
    for (const auto& object : specifiers_->objects()) {
        auto* row = objc::cast<PSSpecifier>(object.get());
        // Anything in the array that is not a specifier is passed over, so positions in the result
        // can differ from those in the array.
        if (!row) continue;
        SettingsRow shown;
        shown.cell = preferences::cellTypeName(row->cellType());
        shown.label = row->name()->utf8();
        shown.key = stringProperty(row, "key");
        if (row->getter()) {
            objc::Ref<objc::Object> value =
                objc::send<objc::Ref<objc::Object>>(row->target(), row->getter(), row);
            shown.value = shownValue(value.get());
        }
        if (row->action()) shown.action = sel_getName(row->action());
        if (row->detailControllerClass()) {
            shown.detail = class_getName(row->detailControllerClass());
            shown.page = pageName(row);
        }
        rows.push_back(std::move(shown));
    }
    return rows;
}

// Returns the first match in page order, or null. The pointer is borrowed from the kept array and
// must not outlive it. Since matches is a plain function pointer, the callers' lambdas cannot
// capture, and the text sought is passed to them as the second argument.
PSSpecifier* SettingsPage::find(std::string_view what,
                                bool (*matches)(PSSpecifier*, std::string_view)) const {
    for (const auto& object : specifiers_->objects()) {
        auto* row = objc::cast<PSSpecifier>(object.get());
        if (row && matches(row, what)) return row;
    }
    return nullptr;
}

// The cell type is tested along with the key, so a row of another type with the same key is not
// taken. Success means that the setter was sent, not that the value was stored; checkSwitchShows()
// finds that out.
Status SettingsPage::setSwitch(std::string_view key, bool on) const {
    PSSpecifier* row = find(key, [](PSSpecifier* r, std::string_view k) {
        return r->cellType() == preferences::PSSwitchCell && stringProperty(r, "key") == k;
    });
    if (!row) return failure("no switch with key \"" + std::string(key) + "\" on " + title_);
    // The setter reads, changes and writes the whole file: one action of the device at a time.
    Result<SettingsAppLock> oneActionAtATime = SettingsAppLock::take();
    if (!oneActionAtATime) return std::move(oneActionAtATime).error();
    objc::send<void>(row->target(), row->setter(), NSNumber::numberWithBool(on), row);
    return {};
}

// The row's "defaults" property names the file: "com.example.page" leads to
// /User/Library/Preferences/com.example.page.plist. The lock is taken afresh here, so the answer
// is about the file as it is now, including what another process wrote since the set.
Status SettingsPage::checkSwitchShows(std::string_view key, bool on) const {
    PSSpecifier* row = find(key, [](PSSpecifier* r, std::string_view k) {
        return r->cellType() == preferences::PSSwitchCell && stringProperty(r, "key") == k;
    });
    if (!row) return failure("no switch with key \"" + std::string(key) + "\" on " + title_);
    // The file itself, read as a device reader reads it: a file the page left as it is because
    // it cannot read it shows the switch's default through the getter, and that is no change.
    const std::string file =
        "/User/Library/Preferences/" + stringProperty(row, "defaults") + ".plist";
    Result<SettingsAppLock> oneActionAtATime = SettingsAppLock::take();
    if (!oneActionAtATime) return std::move(oneActionAtATime).error();
    objc::Ref<NSDictionary> held = NSDictionary::dictionaryWithContentsOfFile(file);
    auto* number = held ? objc::cast<NSNumber>(held->objectForKey(std::string(key))) : nullptr;
    // Only a stored number with the wanted truth value passes. An absent key fails even if the
    // switch's default equals the wanted state, and the message then tells a readable file from an
    // unreadable one.
    if (number && number->boolValue() == on) return {};
    return failure("the switch " + std::string(key) + " was not changed to " + (on ? "on" : "off") +
                   ": " + file + (held ? " does not hold it" : " cannot be read as it is") +
                   " (the Settings page leaves a file it cannot read as it is unchanged; see the "
                   "device's log)");
}

// Requiring an action in the match lets a later row be found when an earlier one has the same
// label but nothing to run.
Status SettingsPage::tap(std::string_view label) const {
    PSSpecifier* row = find(label, [](PSSpecifier* r, std::string_view l) {
        return r->name()->utf8() == l && r->action() != nullptr;
    });
    if (!row) return failure("no row \"" + std::string(label) + "\" with an action on " + title_);
    const std::string_view action = sel_getName(row->action());
    Result<SettingsAppLock> oneActionAtATime = SettingsAppLock::take();
    if (!oneActionAtATime) return std::move(oneActionAtATime).error();
    // A trailing colon in a selector stands for an argument: "openPackageLink:" is sent with the
    // row, a name without the colon is sent alone.
    if (action.ends_with(':')) {
        objc::send<void>(row->target(), row->action(), row);
    } else {
        objc::send<void>(row->target(), row->action());
    }
    return {};
}

// Each call makes a new controller, so the page returned shares the bundle with this one but has
// its own rows.
Result<SettingsPage> SettingsPage::linkedPage(std::string_view name) const {
    PSSpecifier* row = find(name, [](PSSpecifier* r, std::string_view n) {
        return r->detailControllerClass() != nullptr && pageName(r) == n;
    });
    if (!row) return failure("no page \"" + std::string(name) + "\" linked from " + title_);
    // The linked page is made by its class's name, as the device resolves "detail".
    return open(objc_getClass(class_getName(row->detailControllerClass())), bundle_);
}

Result<SettingsPage> openSettingsEntry(std::string_view entryDevicePath) {
    const std::string entryPath(entryDevicePath);
    auto entryFile = NSDictionary::dictionaryWithContentsOfFile(entryPath);
    auto* entry = entryFile ? objc::cast<NSDictionary>(entryFile->objectForKey("entry")) : nullptr;
    const std::string bundleName = dictionaryString(entry, "bundle");
    // An unreadable file, a missing "entry" dictionary and a missing "bundle" string all arrive
    // here as "" and share one message.
    if (bundleName.empty()) {
        return failure(entryPath + ": no Settings entry naming a bundle (is the device laid out?)");
    }
    const std::string bundlePath = "/Library/PreferenceBundles/" + bundleName + ".bundle";
    objc::Ref<NSBundle> bundle = NSBundle::bundleWithPath(bundlePath);
    if (!bundle) return failure(bundlePath + ": no such bundle");
    // Loading has to come before the class lookup below, because the bundle's classes are
    // registered with the runtime only once its executable is loaded.
    if (!bundle->load())
        return failure(bundlePath + ": its executable cannot be loaded (" + loaderRefusal(*bundle) +
                       ")");
    std::string principal = dictionaryString(bundle->infoDictionary(), "NSPrincipalClass");
    // The bundle's own Info.plist takes precedence; the entry's "detail" is used only when that
    // names no class.
    if (principal.empty()) principal = dictionaryString(entry, "detail");
    if (principal.empty()) return failure(bundlePath + ": Info.plist names no NSPrincipalClass");
    Class cls = objc_getClass(principal);
    if (!cls) return failure(bundlePath + ": its executable registers no class " + principal);
    return SettingsPage::open(cls, std::move(bundle));
}

}  // namespace sim
