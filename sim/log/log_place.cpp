#include "sim/log/log_place.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/device/device_root.h"

namespace sim::log {

LogPlace logPlaceOf(const std::filesystem::path& file) {
    const std::filesystem::path root = device::root();
    const std::filesystem::path relative = file.lexically_relative(root);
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

support::Result<support::FileDescriptor> LogPlace::open(const support::BeneathOpen& how) const {
    auto folderFd = openFolder(false);
    if (!folderFd) return folderFd;
    return openIn(folderFd->get(), name, how);
}

bool LogPlace::missing(const support::Result<support::FileDescriptor>& opened) const {
    if (opened) return false;
    // Nothing is there, not even a link: each folder on the way is a real folder or absent
    // (lstat follows no link at the path it is given), and so is the file.
    struct stat st {};
    std::filesystem::path reached = base;
    for (const std::filesystem::path& part : std::filesystem::path(folder) / name) {
        if (part.empty() || part == ".") continue;
        reached /= part;
        if (::lstat(reached.c_str(), &st) != 0) return errno == ENOENT;
        if (reached != base / folder / name && !S_ISDIR(st.st_mode)) return false;
    }
    return false;
}

}  // namespace sim::log
