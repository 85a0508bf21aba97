#include "sim/device/device_data.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace sim {

namespace fs = std::filesystem;

namespace {

bool holdsData(const fs::path& folder) {
    std::error_code ec;
    return fs::is_directory(folder / "packages", ec) && fs::is_directory(folder / "device", ec);
}

}  // namespace

fs::path deviceDataFolder() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // Beside the binary first: an installed program uses its own files, never a build tree's.
    fs::path installed =
        ec ? fs::path() : (self.parent_path() / DUSKVEIL_BINARY_TO_DATA).lexically_normal();
    if (!installed.empty() && holdsData(installed)) return installed;
    fs::path built = DUSKVEIL_BUILD_DATA_DIR;
    if (holdsData(built)) return built;
    throw std::runtime_error("no device files found in " + installed.string() + " nor in " +
                             built.string() + " (is duskveil installed completely?)");
}

std::vector<fs::path> bundledPackages() {
    std::vector<fs::path> packages;
    for (const auto& entry : fs::directory_iterator(deviceDataFolder() / "packages")) {
        if (entry.is_regular_file() && entry.path().extension() == ".deb")
            packages.push_back(entry.path());
    }
    std::sort(packages.begin(), packages.end());
    return packages;
}

}  // namespace sim
