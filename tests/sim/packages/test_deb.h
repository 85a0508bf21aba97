// Packages made byte by byte in a test, so that a test can hand the installer what no
// well-behaved packaging tool would write: absolute and ".." member names, links out of the
// root, hard links, damaged headers.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace sim::testing {

struct TarEntry {
    std::string path;
    char type = '0';  // '0' file, '5' folder, '2' symlink, '1' hard link, '3' device, 'x' pax...
    std::string content;
    std::string link;
    unsigned mode = 0644;
};

// A tar stream of `entries` in ustar form; a name past 100 bytes goes in a GNU long-name record.
std::string tarArchive(const std::vector<TarEntry>& entries);

// An ar archive of (name, bytes) members, as a .deb is.
std::string arArchive(const std::vector<std::pair<std::string, std::string>>& members);

struct TestPackage {
    std::string control =
        "Package: com.example.tool\nVersion: 1.0\nArchitecture: " DUSKVEIL_DEVICE_ARCHITECTURE
        "\n"
        "Depends: mobilesubstrate\nDescription: a package made by a test\n";
    std::vector<TarEntry> data;
    std::vector<TarEntry> moreControl;  // beside ./control, e.g. a postinst

    // The .deb's bytes: debian-binary, control.tar and data.tar, uncompressed.
    std::string bytes() const;
    // Writes bytes() to `file` and answers it.
    std::filesystem::path write(const std::filesystem::path& file) const;
};

// A file entry, a folder entry and a link entry, briefly.
TarEntry file(std::string path, std::string content, unsigned mode = 0644);
TarEntry folder(std::string path);
TarEntry link(std::string path, std::string target);

}  // namespace sim::testing
