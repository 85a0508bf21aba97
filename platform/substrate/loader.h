// The substrate loader: at a host process's start, puts in the injected libraries whose filter
// matches the process, as Cydia Substrate does on the device.
//
// Every "<Name>.plist" in kDynamicLibrariesPath is read as the filter of "<Name>.dylib" beside
// it; a library without a filter plist is never loaded. The plist's "Filter" dictionary
// supports three keys, each a list of strings, and the library is loaded when any one entry
// of any of them matches:
//   Bundles      the main bundle's identifier, or the identifier of a framework the process
//                has loaded
//   Classes      the name of a class that exists in the process now
//   Executables  the process's executable name
// Other keys of "Filter" (CoreFoundationVersion, Mode, ...) are not supported and are
// ignored; a filter without any supported key, a plist without "Filter" and a plist that
// cannot be read match nothing. Libraries are loaded in the order of their file names and
// stay loaded for the life of the process; a library that fails to load is reported on
// stderr and skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSDictionary.h"

namespace substrate {

inline constexpr std::string_view kDynamicLibrariesPath =
    "/Library/MobileSubstrate/DynamicLibraries";

// What the filters are matched against.
struct HostProcess {
    std::string bundleIdentifier;  // empty for a process without one
    std::string executableName;
    std::vector<std::string> frameworkIdentifiers;
};

// This process: its main bundle's identifier, its executable name (the main bundle's
// CFBundleExecutable, else the name the process was started under), and the identifiers of
// the frameworks that the caller says it has loaded (an app passes "com.apple.UIKit").
HostProcess currentProcess(std::vector<std::string> frameworkIdentifiers);

bool filterMatches(const foundation::NSDictionary* filter, const HostProcess& process);

// Loads every library whose filter matches; answers the device paths of those loaded.
std::vector<std::string> loadMatchingLibraries(const HostProcess& process);

}  // namespace substrate
