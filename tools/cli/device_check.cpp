/*
 * Checks that the root and the folders listed by sim::deviceFolders(), bar the run folder, exist
 * on disk, and answers a failure naming the first one missing and the command that lays a device
 * out.
 */
#include "tools/cli/device_check.h"

#include <filesystem>
#include <system_error>

#include "platform/device/device_root.h"
#include "sim/device/device_layout.h"

namespace tools {

sim::Status requireLaidOutDevice() {
    namespace fs = std::filesystem;
    const fs::path root = device::root();
    const std::string init = "`duskveil device init --root " + root.string() + "`";
    std::error_code error;
    if (!fs::is_directory(root, error))
        return sim::failure("no device at " + root.string() +
                            ": the folder does not exist (lay "
                            "one out with " +
                            init + ")");
    // The run folder is made again by whoever runs first; every other folder is init's.
    for (const std::string& folder : sim::deviceFolders()) {
        if (folder == device::kRunFolder) continue;
        // substr(1) drops the leading slash, because joining an absolute path with / would discard
        // the root.
        if (!fs::is_directory(root / folder.substr(1), error))
            return sim::failure("no device at " + root.string() + " (it has no " + folder +
                                "; lay one out with " + init + ")");
    }
    return {};
}

}  // namespace tools
