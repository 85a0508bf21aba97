#include "sim/device/packages/member_paths.h"

#include <algorithm>
#include <vector>

namespace sim::packages {

namespace {

std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (!part.empty()) parts.push_back(part);
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    }
    return parts;
}

}  // namespace

bool holdsControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

std::string printable(std::string_view text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string shown;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f && byte != '\\') {
            shown += c;
            continue;
        }
        shown +=
            byte == '\\' ? "\\\\" : std::string{'\\', 'x', kDigits[byte >> 4], kDigits[byte & 15]};
    }
    return shown;
}

Result<std::string> memberDevicePath(std::string_view stored) {
    if (stored.empty()) {
        return failure("a member has no name");
    }
    // The package's file list holds one path a line, and the file system ends a name at its
    // first NUL: a name holding either (or any other control character) would be recorded or
    // written as another one, so dpkg refuses it and so does this device.
    if (holdsControlCharacter(stored)) {
        return failure("member " + printable(stored) + " has a control character in its name");
    }
    if (stored.front() == '/') {
        return failure("member " + std::string(stored) + " has an absolute path");
    }
    std::string device;
    for (std::string_view part : components(stored)) {
        if (part == ".") continue;
        if (part == "..") {
            return failure("member " + std::string(stored) + " climbs out with ..");
        }
        device += "/";
        device += part;
    }
    return device.empty() ? std::string("/") : device;
}

Result<std::string> linkTargetWithinRoot(std::string_view linkDevicePath, std::string_view target) {
    if (target.empty()) {
        return failure("link " + std::string(linkDevicePath) + " has no target");
    }
    // The link's folder, then the target resolved from it (or from the top when absolute),
    // never above the device's top folder.
    std::vector<std::string_view> folder = components(linkDevicePath);
    if (!folder.empty()) folder.pop_back();
    std::vector<std::string_view> resolved =
        target.front() == '/' ? std::vector<std::string_view>{} : folder;
    for (std::string_view part : components(target)) {
        if (part == ".") continue;
        if (part == "..") {
            if (resolved.empty()) {
                return failure("link " + std::string(linkDevicePath) +
                               " points outside the device (" + std::string(target) + ")");
            }
            resolved.pop_back();
            continue;
        }
        resolved.push_back(part);
    }
    // Written in its plain form: climb from the link's folder (real folders, checked) as far
    // as needed, then down. A ".." after a link inside the target could otherwise climb
    // above the root, where the kernel and this reading part ways.
    std::size_t common = 0;
    while (common < folder.size() && common < resolved.size() && folder[common] == resolved[common])
        ++common;
    std::string relative;
    for (std::size_t i = common; i < folder.size(); ++i) relative += "../";
    for (std::size_t i = common; i < resolved.size(); ++i) {
        relative += resolved[i];
        relative += "/";
    }
    if (relative.empty()) return std::string(".");
    relative.pop_back();
    return relative;
}

}  // namespace sim::packages
