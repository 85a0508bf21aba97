// Installing and removing packages on a device root, as the device's dpkg does: the package's
// files at their device paths under the root and never outside it, the package recorded in
// "/var/lib/dpkg/status" with its file list in "/var/lib/dpkg/info/NAME.list", its Depends
// checked against what the device holds. A package that cannot be installed is refused whole
// and leaves the root as it was.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "sim/result.h"

namespace sim::packages {

// What an install or a removal did.
struct PackageReport {
    std::string package;
    std::string version;
    std::size_t paths = 0;     // files, links and folders the package lists
    bool reinstalled = false;  // it was installed before and has been replaced
};

// The architecture this device's dpkg takes; packages of "all" install too.
std::string_view deviceArchitecture();

// Installs `debFile` under `root`. Installing a package already installed replaces it, as
// dpkg does: its files are written anew and those the new version no longer lists removed.
// Refused, with the reason, and nothing changed: a file that is not a well-formed package; a
// package for another architecture; unmet Depends or Pre-Depends, or an installed package
// it Conflicts with; maintainer scripts (this device does not run a package's programs); a
// member path that is absolute, holds "..", passes through a link on the device or in the
// package, or would replace a folder or another package's file; a link member pointing
// outside the root; a hard link or a special file.
Result<PackageReport> installPackage(const std::filesystem::path& root,
                                     const std::filesystem::path& debFile);

// Removes an installed package: the files and links it lists, then its folders once empty
// (those no other package lists), then its record. Refused while another installed package
// depends on it and nothing else satisfies that.
Result<PackageReport> removePackage(const std::filesystem::path& root, std::string_view package);

// Records the packages the device itself provides, as installed and with no files:
// "mobilesubstrate" and "preferenceloader". An Error when the database cannot be read or
// written.
Status recordBasePackages(const std::filesystem::path& root);

}  // namespace sim::packages
