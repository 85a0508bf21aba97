// The tar reader reads the control and data parts of any package a user hands to
// `device install-package`. Any bytes must give an error or members; every member name the
// path checks accept must be a plain device path, and every link target they accept must stay
// inside the root when resolved from the link's folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/device/packages/member_paths.h"
#include "sim/device/packages/tar_archive.h"

namespace {

void require(bool holds) {
    if (!holds) __builtin_trap();
}

// How deep below the top folder a plain relative target from `folderDepth` ends; below zero
// leaves the root.
int depthAfter(int folderDepth, const std::string& target) {
    int depth = folderDepth;
    std::size_t at = 0;
    while (at <= target.size()) {
        std::size_t slash = target.find('/', at);
        std::string part =
            target.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        if (part == "..")
            --depth;
        else if (!part.empty() && part != ".")
            ++depth;
        if (depth < 0) return depth;
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    return depth;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sim::Result<std::vector<sim::packages::TarMember>> read =
        sim::packages::readTarArchive(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read) return 0;
    const std::vector<sim::packages::TarMember>& members = *read;
    for (const auto& member : members) {
        auto device = sim::packages::memberDevicePath(member.path);
        if (!device) {
            require(!device.error().message.empty());
            continue;
        }
        require(!device->empty() && (*device)[0] == '/');
        require(device->find("/../") == std::string::npos && !device->ends_with("/.."));
        require(*device == "/" || device->find("//") == std::string::npos);
        if (member.type != sim::packages::MemberType::Symlink || *device == "/") continue;
        auto target = sim::packages::linkTargetWithinRoot(*device, member.linkTarget);
        if (!target) {
            require(!target.error().message.empty());
            continue;
        }
        require(!target->empty() && (*target)[0] != '/');
        int folderDepth = -1;
        for (char c : *device) folderDepth += c == '/';
        require(depthAfter(folderDepth, *target) >= 0);
    }
    return 0;
}
