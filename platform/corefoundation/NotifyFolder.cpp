/*
 * Turns a notification name into the folder that holds its sockets. Posting and observing
 * processes each compute it for themselves, so both must follow the same rule to meet. The last
 * component comes from the name, and the rest places it as a host path or relative to the device
 * root.
 */
#include "platform/corefoundation/NotifyFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/device/device_root.h"

namespace corefoundation::detail {

namespace {

// With the prefix, 100 bytes become 202 characters, within Linux's 255-byte limit for one path
// component.
constexpr std::size_t kLongestHexName = 100;  // bytes of name spelt out; longer ones are hashed

std::uint64_t fnv1a(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char byte : text) hash = (hash ^ byte) * 0x100000001b3ull;
    return hash;
}

}  // namespace

std::string folderNameFor(std::string_view notificationName) {
    static constexpr char kDigits[] = "0123456789abcdef";
    if (notificationName.size() <= kLongestHexName) {
        // Hex keeps slashes and zero bytes out of the path: "a/b" becomes "n-612f62", and an empty
        // name gives just "n-".
        std::string folder = "n-";
        folder.reserve(2 + 2 * notificationName.size());
        for (unsigned char byte : notificationName) {
            folder += kDigits[byte >> 4];
            folder += kDigits[byte & 0xF];
        }
        return folder;
    }
    // Long names with equal hashes share a folder; the delivery thread tells them apart by
    // comparing the whole name in each datagram.
    char hashed[32];
    std::snprintf(hashed, sizeof hashed, "h-%016llx",
                  static_cast<unsigned long long>(fnv1a(notificationName)));
    return hashed;
}

std::filesystem::path notifyFolderFor(std::string_view notificationName) {
    return notifyFolderTextFor(notificationName);
}

std::string notifyFolderTextFor(std::string_view notificationName) {
    // The run folder is an absolute device path: the root always has a host path for it.
    std::string folder = device::hostPathText(device::kRunFolder).value();
    folder += '/';
    folder += notifyFolderBeneathRun(notificationName);
    return folder;
}

std::string_view runFolderBeneathRoot() {
    return device::kRunFolder.substr(1);  // the device path without its leading "/"
}

std::string notifyFolderBeneathRun(std::string_view notificationName) {
    return "notify/" + folderNameFor(notificationName);
}

std::string notifyFolderBeneathRoot(std::string_view notificationName) {
    std::string folder(runFolderBeneathRoot());
    folder += '/';
    folder += notifyFolderBeneathRun(notificationName);
    return folder;
}

}  // namespace corefoundation::detail
