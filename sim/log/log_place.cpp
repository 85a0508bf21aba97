/*
 * Splits a log file's path into a base folder, a folder beneath it and a name, then opens folder
 * and file through those three parts.
 */
#include "sim/log/log_place.h"

#include "platform/device/device_root.h"

namespace sim::log {

LogPlace logPlaceOf(const std::filesystem::path& file) {
    const std::filesystem::path root = device::root();
    const std::filesystem::path relative = file.lexically_relative(root);
    // The test is on the path's text alone. With root "/r", "/r/var/a.log" gives folder "var" and
    // name "a.log"; "/tmp/a.log" comes out starting with ".." and is taken from its own folder,
    // with no folder beneath.
    if (!relative.empty() && *relative.begin() != ".." && relative.has_filename())
        return {root, relative.parent_path().string(), relative.filename().string()};
    return {file.parent_path(), "", file.filename().string()};
}

support::Result<support::FileDescriptor> LogPlace::openFolder(bool make) const {
    return support::openBeneath(base, folder, {.folder = true, .makeFolders = make});
}

support::Result<support::FileDescriptor> LogPlace::openIn(int folderFd, const std::string& fileName,
                                                          const support::BeneathOpen& how) const {
    return support::openBeneathAt(folderFd, base / folder, fileName, how);
}

// Never makes the folder: a missing one is answered as the error of openFolder.
support::Result<support::FileDescriptor> LogPlace::open(const support::BeneathOpen& how) const {
    auto folderFd = openFolder(false);
    if (!folderFd) return folderFd;
    return openIn(folderFd->get(), name, how);
}

bool LogPlace::missing(const support::Result<support::FileDescriptor>& opened) const {
    return !opened && support::absentBeneath(base, (std::filesystem::path(folder) / name).string());
}

}  // namespace sim::log
