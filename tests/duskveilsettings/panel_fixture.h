// A fresh device root per test, laid out as `duskveil device init` does, with helpers to
// install apps, set the system version and read what was opened.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "duskveilsettings/DVRootListController.h"
#include "duskveilsettings/MyTweaksController.h"
#include "duskveilsettings/registration.h"
#include "platform/device/device_root.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/uikit/UIApplication.h"
#include "sim/device/device_layout.h"
#include "tests/sim/temp_root.h"

namespace panel_testing {

inline constexpr char kBundle[] = "/Library/PreferenceBundles/duskveilsettings.bundle";

class PanelTest : public ::testing::Test {
  protected:
    // A fresh laid-out root for every test, and again for every case that calls TearDown and
    // SetUp.
    void SetUp() override {
        root_.emplace();
        duskveilsettings::registerPageClasses();  // as loading the plug-in does
    }
    void TearDown() override { root_.reset(); }

    std::filesystem::path host(std::string_view devicePath) const {
        return *device::hostPath(devicePath);
    }

    // An app under /Applications whose Info.plist declares the given URL schemes.
    void installApp(const std::string& name, std::vector<std::string> schemes) const {
        std::vector<objc::Ref<objc::Object>> listed;
        for (const auto& scheme : schemes) listed.push_back(NSString::string(scheme));
        auto type = NSMutableDictionary::dictionary();
        type->setObject(NSArray::arrayWithObjects(std::move(listed)), "CFBundleURLSchemes");
        auto info = NSMutableDictionary::dictionary();
        info->setObject(NSString::string("com.example." + name), "CFBundleIdentifier");
        info->setObject(NSArray::arrayWithObject(type), "CFBundleURLTypes");
        const std::string folder = "/Applications/" + name + ".app";
        std::filesystem::create_directories(host(folder));
        ASSERT_TRUE(info->writeToFile(folder + "/Info.plist", true));
    }

    void setSystemVersion(const std::string& version) const {
        auto plist = NSMutableDictionary::dictionary();
        plist->setObject(NSString::string(version), "ProductVersion");
        std::filesystem::create_directories(host("/System/Library/CoreServices"));
        ASSERT_TRUE(plist->writeToFile(std::string(uikit::kSystemVersionPlist), true));
    }

    std::vector<std::string> openedURLs() const {
        std::vector<std::string> lines;
        std::ifstream log(host(uikit::kOpenedURLLog));
        for (std::string line; std::getline(log, line);) lines.push_back(line);
        return lines;
    }

    // A page as the Settings app makes it: by class name, with the bundle it came from.
    template <class Page>
    objc::Ref<Page> makePage(const char* className) const {
        objc::Ref<objc::Object> made = objc::createInstance(objc_getClass(className));
        objc::Ref<Page> page = objc::Ref<Page>::retain(objc::cast<Page>(made.get()));
        if (page) page->setBundle(NSBundle::bundleWithPath(kBundle));
        return page;
    }
    objc::Ref<duskveilsettings::DVRootListController> rootPage() const {
        return makePage<duskveilsettings::DVRootListController>("DVRootListController");
    }
    objc::Ref<duskveilsettings::MyTweaksController> tweaksPage() const {
        return makePage<duskveilsettings::MyTweaksController>("MyTweaksController");
    }

    std::optional<sim::testing::TempRoot> root_;
};

}  // namespace panel_testing
