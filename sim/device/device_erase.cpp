#include "sim/device/device_erase.h"

#include <system_error>
#include <vector>

#include "platform/device/device_root.h"
#include "sim/device/device_layout.h"

namespace sim {

namespace fs = std::filesystem;

Status eraseDevice(const fs::path& root) {
    // Refused before anything is removed, as init refuses it before anything is written.
    if (std::optional<std::string> refusal = device::rootRefusal(root)) return failure(*refusal);
    auto fault = [&root](const std::error_code& ec, const fs::path& path) {
        return failure("cannot erase the device at " + root.string() + ": " + ec.message() + " (" +
                       path.string() + ")");
    };
    // The entries are listed first: removing while iterating leaves the iterator unspecified.
    std::vector<fs::path> entries;
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    if (ec) return fault(ec, root);
    for (const fs::path& entry : entries) {
        // remove_all removes a link itself, not what it points to.
        fs::remove_all(entry, ec);
        if (ec) return fault(ec, entry);
    }
    return initDevice(root);
}

}  // namespace sim
