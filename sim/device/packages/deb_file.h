// A Debian package file read as the device's dpkg reads it: its control paragraph, the names
// of its control members, and the members of its data part, all in memory.
//
// Debian's dpkg-deb does the reading of the file itself (the ar archive, "debian-binary", and
// the control and data parts in whatever compression dpkg knows); it runs as a fixed argument
// list through posix_spawn, never through a shell, and hands each part over as a plain tar
// stream, whose members this side then reads and judges one by one before anything is written.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "sim/device/packages/control_paragraphs.h"
#include "sim/device/packages/tar_archive.h"

namespace sim::packages {

struct DebFile {
    Paragraph control;
    std::vector<std::string> controlMembers;  // e.g. "control", "md5sums", "postinst"
    std::vector<TarMember> data;
};

// Where dpkg-deb is; a fixed path, so no environment can change what runs.
inline constexpr const char* kDpkgDeb = "/usr/bin/dpkg-deb";

// Reads `file`, or answers an Error naming the file and the fault: missing, not an ar
// archive, damaged (dpkg-deb's own words), larger than the device takes, or a control part
// without a control file of exactly one paragraph.
Result<DebFile> readDebFile(const std::filesystem::path& file);

}  // namespace sim::packages
