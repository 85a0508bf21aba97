// The device's package database, as dpkg keeps it under the device root:
// "/var/lib/dpkg/status" (one paragraph per package) and "/var/lib/dpkg/info/NAME.list" (the
// device paths of a package's files and folders, one per line).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/device/packages/control_paragraphs.h"
#include "sim/device/packages/package_relations.h"

#include "sim/result.h"

namespace sim::packages {

inline constexpr std::string_view kStatusFile = "/var/lib/dpkg/status";
inline constexpr std::string_view kInfoFolder = "/var/lib/dpkg/info";

class PackageDatabase {
  public:
    // Reads the database of the device at `root`; no status file is an empty database.
    // An Error when the status file cannot be read or parsed.
    static Result<PackageDatabase> load(const std::filesystem::path& root);

    // The installed package's paragraph, or null.
    const Paragraph* find(std::string_view package) const;
    std::vector<std::string> installedNames() const;
    // Whether an installed package other than `except` satisfies `relation`, by its own
    // name and version or by an unversioned name in its Provides.
    bool satisfies(const Relation& relation, std::string_view except = {}) const;

    void put(Paragraph paragraph);  // adds or replaces by its Package field
    void erase(std::string_view package);

    // A package's listed device paths (none for one that lists no files, e.g. a base package).
    std::vector<std::string> fileList(std::string_view package) const;
    // The package, other than `except`, whose list holds `devicePath`.
    std::optional<std::string> ownerOf(std::string_view devicePath, std::string_view except) const;

    // Writes the list of `package`, then the status file, each atomically, or says why not.
    Status saveFileList(std::string_view package, const std::vector<std::string>& paths) const;
    void removeFileList(std::string_view package) const;
    Status saveStatus() const;

  private:
    std::filesystem::path host(std::string_view devicePath) const;
    std::filesystem::path root_;
    std::vector<Paragraph> packages_;
    // Every listed path and the packages listing it, read once at load.
    std::map<std::string, std::vector<std::string>, std::less<>> owners_;
};

}  // namespace sim::packages
