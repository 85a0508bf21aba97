// Reading a tar archive held in memory (ustar, with GNU long names and pax path records),
// as the members of a Debian package's control and data parts. Nothing is written anywhere:
// the caller decides what to make of each member.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sim/result.h"

namespace sim::packages {

enum class MemberType { File, Directory, Symlink, HardLink };

struct TarMember {
    std::string path;  // as stored, e.g. "./Library/x.plist"
    MemberType type = MemberType::File;
    unsigned mode = 0;       // permission bits, as stored
    std::string content;     // a file's bytes
    std::string linkTarget;  // a link's target, as stored
};

// Every member of `archive`, in order, or an Error naming the fault: a truncated archive, a
// bad header checksum or size, or a member of another kind (device, fifo).
Result<std::vector<TarMember>> readTarArchive(std::string_view archive);

}  // namespace sim::packages
