/*
 * Finds the data folder by testing candidate places on disk, then lists the packages inside it.
 * Both lookups run afresh on each call and keep no state, and a failed folder lookup is passed on
 * unchanged by the package listing.
 */
#include "sim/device/device_data.h"

#include <algorithm>
#include <system_error>

namespace sim {

namespace fs = std::filesystem;

namespace {

// Both subfolders must exist; a folder that cannot be examined counts as absent, so the search
// moves on.
bool holdsData(const fs::path& folder) {
    std::error_code ec;
    return fs::is_directory(folder / "packages", ec) && fs::is_directory(folder / "device", ec);
}

}  // namespace

Result<fs::path> deviceDataFolder() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // Beside the binary first: an installed program uses its own files, never a build tree's.
    fs::path installed =
        ec ? fs::path() : (self.parent_path() / DUSKVEIL_BINARY_TO_DATA).lexically_normal();
    if (!installed.empty() && holdsData(installed)) return installed;
    fs::path built = DUSKVEIL_BUILD_DATA_DIR;
    if (holdsData(built)) return built;
    return failure("no device files found in " + installed.string() + " nor in " + built.string() +
                   " (is duskveil installed completely?)");
}

Result<std::vector<fs::path>> bundledPackages() {
    Result<fs::path> data = deviceDataFolder();
    if (!data) return std::move(data).error();
    const fs::path folder = *data / "packages";
    std::vector<fs::path> packages;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate error code, so an entry that cannot be examined is skipped without ending the
        // loop.
        std::error_code ignored;
        if (it->is_regular_file(ignored) && it->path().extension() == ".deb")
            packages.push_back(it->path());
    }
    if (ec)
        return failure("cannot read the bundled packages in " + folder.string() + ": " +
                       ec.message());
    // Directory order is unspecified, and initDevice installs in this order. The comparison is
    // textual: "a10.deb" sorts before "a9.deb".
    std::sort(packages.begin(), packages.end());
    return packages;
}

}  // namespace sim
