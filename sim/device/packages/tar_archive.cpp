/*
 * Walks a tar archive in 512-byte blocks and turns it into a list of members that hold their own
 * copies of names and bytes. readTarArchive checks a header's checksum before it trusts the size
 * in it, takes the data that follows and steps to the next block boundary. Long-name and pax
 * headers produce no member: what they carry waits in two optionals until the next real member
 * uses it up. The first fault ends the read, and the members gathered so far are dropped.
 */
#include "sim/device/packages/tar_archive.h"

#include <cstdint>
#include <optional>

namespace sim::packages {

namespace {

constexpr std::size_t kBlock = 512;

// A header field: its bytes up to the first NUL.
std::string_view field(std::string_view header, std::size_t offset, std::size_t length) {
    std::string_view f = header.substr(offset, length);
    std::size_t end = f.find('\0');
    return end == std::string_view::npos ? f : f.substr(0, end);
}

// A numeric field: octal digits (spaces and NULs around them), or GNU's base-256 form.
Result<std::uint64_t> number(std::string_view header, std::size_t offset, std::size_t length,
                             const char* what) {
    std::string_view f = header.substr(offset, length);
    // The top bit of the first byte marks the base-256 form: its other 7 bits and the bytes after
    // it are one big-endian number, so a field ending in 0x02 0x00, with zeros between, reads as
    // 512.
    if (!f.empty() && (static_cast<unsigned char>(f[0]) & 0x80)) {
        std::uint64_t value = static_cast<unsigned char>(f[0]) & 0x7f;
        for (std::size_t i = 1; i < f.size(); ++i) {
            // Tested before the shift, so the value stays below 2^63 and loses no high bits.
            if (value >> 55) return failure(std::string("tar header: ") + what + " too large");
            value = (value << 8) | static_cast<unsigned char>(f[i]);
        }
        return value;
    }
    std::uint64_t value = 0;
    std::size_t i = 0;
    while (i < f.size() && f[i] == ' ') ++i;
    for (; i < f.size() && f[i] >= '0' && f[i] <= '7'; ++i) {
        if (value >> 60) return failure(std::string("tar header: ") + what + " too large");
        value = value * 8 + static_cast<unsigned>(f[i] - '0');
    }
    // Only spaces and NULs may follow the digits: "0000644" and a NUL give 420, "189" is an error
    // because 8 is not octal, and a blank field is 0.
    for (; i < f.size(); ++i) {
        if (f[i] != ' ' && f[i] != '\0')
            return failure(std::string("tar header: ") + what + " is not a number");
    }
    return value;
}

Result<bool> checksumMatches(std::string_view header) {
    Result<std::uint64_t> stored = number(header, 148, 8, "checksum");
    if (!stored) return std::move(stored).error();
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < kBlock; ++i) {
        // The checksum field itself counts as eight spaces, as it did when the writer summed the
        // header. Bytes are added unsigned, since a signed char would give another sum for a
        // non-ASCII name.
        sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(header[i]);
    }
    return sum == *stored;
}

bool allZero(std::string_view block) {
    return block.find_first_not_of('\0') == std::string_view::npos;
}

// The value of `key` in pax extended-header records ("LEN key=value\n"), if present.
Status readPaxRecords(std::string_view records, std::optional<std::string>& path,
                      std::optional<std::string>& linkPath) {
    while (!records.empty()) {
        std::size_t space = records.find(' ');
        if (space == std::string_view::npos) return failure("tar: bad pax record");
        std::size_t length = 0;
        for (char c : records.substr(0, space)) {
            if (c < '0' || c > '9' || length > records.size())
                return failure("tar: bad pax record length");
            length = length * 10 + static_cast<std::size_t>(c - '0');
        }
        // The length counts its own digits, the space and the newline: "12 path=a/b" plus a
        // newline has length 12 and space 2, which leaves the 8 characters "path=a/b". Refusing
        // anything up to space + 1 keeps the subtraction below from wrapping.
        if (length <= space + 1 || length > records.size() || records[length - 1] != '\n')
            return failure("tar: bad pax record");
        std::string_view record = records.substr(space + 1, length - space - 2);
        std::size_t equals = record.find('=');
        if (equals == std::string_view::npos) return failure("tar: bad pax record");
        std::string_view key = record.substr(0, equals);
        std::string value(record.substr(equals + 1));
        if (key == "path") path = value;
        if (key == "linkpath") linkPath = value;
        records.remove_prefix(length);
    }
    return {};
}

}  // namespace

Result<std::vector<TarMember>> readTarArchive(std::string_view archive) {
    std::vector<TarMember> members;
    std::optional<std::string> longName;
    std::optional<std::string> longLink;
    std::size_t at = 0;
    while (true) {
        if (at + kBlock > archive.size()) {
            // A stream may end right after its last member; anything else is cut short.
            if (at == archive.size() && !longName && !longLink) break;
            return failure("tar archive is truncated");
        }
        std::string_view header = archive.substr(at, kBlock);
        at += kBlock;
        if (allZero(header)) break;  // the end-of-archive marker
        Result<bool> checksumRight = checksumMatches(header);
        if (!checksumRight) return std::move(checksumRight).error();
        if (!*checksumRight) return failure("tar header checksum is wrong");

        Result<std::uint64_t> sizeField = number(header, 124, 12, "size");
        if (!sizeField) return std::move(sizeField).error();
        const std::uint64_t size = *sizeField;
        // The header block fitted, so this subtraction cannot wrap, and bounding the size here
        // keeps the rounding below from overflowing.
        if (size > archive.size() - at) return failure("tar archive is truncated");
        std::string_view data = archive.substr(at, size);
        // Data is padded to whole blocks: 700 bytes advance by 1024, 0 bytes by nothing. The last
        // member's padding may be absent, so the position is clamped to the end, which the next
        // pass accepts as a finished archive.
        at += (size + kBlock - 1) / kBlock * kBlock;
        if (at > archive.size()) at = archive.size();

        char type = header[156];
        if (type == 'L' || type == 'K') {  // GNU: the next member's long name or link target
            std::string text(field(data, 0, data.size()));
            (type == 'L' ? longName : longLink) = text;
            continue;
        }
        if (type == 'x') {
            if (Status read = readPaxRecords(data, longName, longLink); !read) return read.error();
            continue;
        }
        if (type == 'g') continue;  // global pax records name no member

        TarMember member;
        std::string_view magic = header.substr(257, 5);
        std::string name(field(header, 0, 100));
        std::string_view prefix = magic == "ustar" ? field(header, 345, 155) : std::string_view{};
        // A long name is already the full path and takes no prefix; otherwise prefix "usr/share"
        // and name "doc" give "usr/share/doc".
        member.path = longName         ? *longName
                      : prefix.empty() ? name
                                       : std::string(prefix) + "/" + name;
        member.linkTarget = longLink ? *longLink : std::string(field(header, 157, 100));
        // Cleared so that a long name applies to one member only and the end-of-archive check
        // finds none pending.
        longName.reset();
        longLink.reset();
        Result<std::uint64_t> mode = number(header, 100, 8, "mode");
        if (!mode) return std::move(mode).error();
        member.mode = static_cast<unsigned>(*mode & 07777);
        switch (type) {
            case '0':
            // Pre-POSIX archives mark a regular file with a NUL type, and '7' is a contiguous
            // file, read the same way.
            case '\0':
            case '7':
                member.type = MemberType::File;
                member.content = std::string(data);
                break;
            case '5':
                member.type = MemberType::Directory;
                break;
            case '2':
                member.type = MemberType::Symlink;
                break;
            case '1':
                member.type = MemberType::HardLink;
                break;
            default:
                return failure("member " + member.path +
                               " is of a kind a package cannot hold (tar type '" +
                               std::string(1, type) + "')");
        }
        if (member.path.empty()) return failure("a tar member has no name");
        members.push_back(std::move(member));
    }
    return members;
}

}  // namespace sim::packages
