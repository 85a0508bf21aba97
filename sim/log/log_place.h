// Where a file of the event log lies, for opening it without being led out of the root: a
// file under the device root is reached from the root, component by component, no link
// followed (support::openBeneath); a file elsewhere (a test's) from its own folder.
#pragma once

#include <filesystem>
#include <string>

#include "support/open_beneath.h"
#include "support/result.h"

namespace sim::log {

struct LogPlace {
    std::filesystem::path base;  // opened as it is
    std::string folder;          // beneath base: the file's folder
    std::string name;            // the file's name in it

    // The folder, made when missing if `make`.
    support::Result<support::FileDescriptor> openFolder(bool make) const;
    // A file `fileName` of the open `folderFd`.
    support::Result<support::FileDescriptor> openIn(int folderFd, const std::string& fileName,
                                                    const support::BeneathOpen& how) const;
    // The file itself.
    support::Result<support::FileDescriptor> open(const support::BeneathOpen& how) const;
    // Whether a failed open failed only because the file (or its folder) is not there yet.
    bool missing(const support::Result<support::FileDescriptor>& opened) const;
};

LogPlace logPlaceOf(const std::filesystem::path& file);

}  // namespace sim::log
