// Whether a folder may serve as a device root. Standard library only, so that the device's
// killall, which links nothing else, applies the same rule as every other command.
//
// A device root holds its own "/usr/bin/killall", "/var/run/…" and "/Applications": a root
// that is the machine's own "/" would put them over the host's files, and a respring would then
// run the host's killall, which signals every process of that name on the machine. So the empty
// path and any path that resolves to "/" (through "..", "." or symbolic links) are refused.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace device {

// The path that `candidate` names once made absolute and resolved as far as it exists.
inline std::filesystem::path resolvedRootPath(const std::filesystem::path& candidate) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(candidate, error);
    if (error) return candidate.lexically_normal();
    std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : resolved;
}

// Why `candidate` cannot be a device root, or none when it can.
inline std::optional<std::string> rootRefusal(const std::filesystem::path& candidate) {
    if (candidate.empty()) {
        return std::string(
            "the device root is empty: name a folder of its own, e.g. --root "
            "/tmp/duskveil-device");
    }
    std::filesystem::path resolved = resolvedRootPath(candidate);
    if (resolved == resolved.root_path()) {
        return "the device root " + candidate.string() + " is this machine's own \"/\"" +
               (candidate == resolved ? std::string()
                                      : " (it resolves to " + resolved.string() + ")") +
               ": a device root would lay its files over the host's; name a folder of its own";
    }
    return std::nullopt;
}

}  // namespace device
