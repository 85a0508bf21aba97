// UIApplication: the application object: its windows, and how it hands URLs to the apps that
// handle them.
//
// Runtime methods of the application object:
//   canOpenURL:                         (NSURL) -> BOOL
//   openURL:                            (NSURL) -> BOOL, whether an app took the URL
//   openURL:options:completionHandler:  (NSURL, NSDictionary, completion or none) -> void,
//                                       only on system versions 10 and later
//
// On this device an app "handles" a URL scheme when its Info.plist under /Applications/*.app
// lists the scheme in CFBundleURLTypes/CFBundleURLSchemes; the device itself handles mailto,
// http and https. A URL handed over is appended, one per line, to the root's opened-URL log
// (kOpenedURLLog), where the simulated apps and the tests find it.
//
// The system version is a setting of the device root: ProductVersion in
// /System/Library/CoreServices/SystemVersion.plist (kModernSystemVersion when absent). On 9.x
// the application object is a plain UIApplication, which lacks the newer open call, so
// respondsToSelector: answers NO for it; from 10 on it is a UIApplication10, which adds it.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/foundation/NSArray.h"
#include "platform/objc/nsobject.h"

namespace uikit {

class UIWindow;

inline constexpr std::string_view kOpenedURLLog = "/var/mobile/Library/Logs/opened-urls.log";
inline constexpr std::string_view kSystemVersionPlist =
    "/System/Library/CoreServices/SystemVersion.plist";
inline constexpr std::string_view kModernSystemVersion = "10.3";

class UIApplication : public objc::NSObject {
  public:
    static Class staticClass();
    // The class of the application object from system version 10 on.
    static Class modernClass();
    explicit UIApplication(Class cls = staticClass()) : NSObject(cls) {}

    // The application object of the device this process runs on: made on first use for the
    // current device root (again when the root changes) and never freed.
    static UIApplication* sharedApplication();

    // The device root's system version ("9.3.5"); kModernSystemVersion when not set or when
    // it does not start with a number.
    static std::string systemVersion();

    // Whether some app of the device takes URLs of `scheme` (compared without case).
    static bool deviceHandlesScheme(std::string_view scheme);

    // Called with each URL that an open call handed over, after it was logged. The Settings
    // host prints them. One observer per process; none to stop.
    using OpenedURLObserver = std::function<void(const std::string& url)>;
    static void setOpenedURLObserver(OpenedURLObserver observer);

    // The windows shown so far, in the order they were first shown: a new array, a snapshot.
    objc::Ref<NSArray> windows() const;
    // A window joins the windows once; UIWindow::makeKeyAndVisible calls this.
    void addWindow(UIWindow* window);
    // Takes a window away (for tests and for a window that closes).
    void removeWindow(UIWindow* window);

  private:
    mutable std::mutex mutex_;
    objc::Ref<NSArray> windows_ = NSArray::array();
};

}  // namespace uikit

using uikit::UIApplication;
