/*
 * Loads the status file and every package's file list into memory, answers queries from there, and
 * writes back only when told to. load fills packages_ and the path index owners_; put and erase
 * then change packages_ alone, so nothing reaches the status file until saveStatus. Every
 * paragraph must carry a Package field: load refuses one without it, and several methods
 * dereference that field unchecked. File lists are separate files that are saved and removed by
 * their own calls.
 */
#include "sim/device/packages/package_database.h"

#include <algorithm>
#include <sstream>

#include "support/atomic_write.h"
#include "support/read_file.h"

namespace sim::packages {

namespace {

// The status file and the file lists have no bound of their own: a device with many packages
// holds long ones.
constexpr std::size_t kDatabaseFileLimit = 64u << 20;

std::optional<std::string> readWhole(const std::filesystem::path& file) {
    return support::readWholeFile(file.string(), kDatabaseFileLimit);
}

Status writeAtomically(const std::filesystem::path& file, const std::string& text) {
    std::error_code ec;
    // Lets the first save work on a root that has no such folder yet; an existing folder is no
    // error.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return failure("cannot make " + file.parent_path().string() + ": " + ec.message());
    if (support::AtomicWrite written = support::writeFileAtomically(file, text); !written)
        return failure("cannot write the device's package database: " + written.error().message);
    return {};
}

}  // namespace

std::filesystem::path PackageDatabase::host(std::string_view devicePath) const {
    // The leading slash has to go, since joining an absolute path would discard root_. With root
    // "/tmp/d", "/var/lib/dpkg/status" becomes "/tmp/d/var/lib/dpkg/status". An empty devicePath
    // makes substr throw.
    return root_ / std::string(devicePath.substr(1));
}

Result<PackageDatabase> PackageDatabase::load(const std::filesystem::path& root) {
    PackageDatabase database;
    database.root_ = root;
    std::filesystem::path status = database.host(kStatusFile);
    std::error_code ec;
    if (!std::filesystem::exists(status, ec)) return database;
    std::optional<std::string> text = readWhole(status);
    if (!text) return failure("cannot read the device's package database " + status.string());
    Result<std::vector<Paragraph>> parsed = parseParagraphs(*text);
    if (!parsed) {
        return failure("the device's package database " + status.string() +
                       " is damaged: " + parsed.error().message);
    }
    database.packages_ = std::move(parsed).value();
    for (const Paragraph& paragraph : database.packages_) {
        std::optional<std::string> name = paragraph.get("Package");
        // Checked before the name is used to build a list's file name, and relied on by the later
        // dereferences of this field.
        if (!name || !isPackageName(*name))
            return failure("the device's package database " + status.string() +
                           " holds a paragraph without a valid Package field");
        for (const std::string& path : database.fileList(*name))
            database.owners_[path].push_back(*name);
    }
    return database;
}

const Paragraph* PackageDatabase::find(std::string_view package) const {
    for (const Paragraph& paragraph : packages_) {
        // A missing field compares unequal to any name. The pointer returned stays good only until
        // put or erase changes packages_.
        if (paragraph.get("Package") == package) return &paragraph;
    }
    return nullptr;
}

std::vector<std::string> PackageDatabase::installedNames() const {
    std::vector<std::string> names;
    for (const Paragraph& paragraph : packages_) names.push_back(*paragraph.get("Package"));
    return names;
}

bool PackageDatabase::satisfies(const Relation& relation, std::string_view except) const {
    for (const Paragraph& paragraph : packages_) {
        std::string name = *paragraph.get("Package");
        // An install passes its own package here, so that an older copy of it neither meets its
        // dependencies nor conflicts with it.
        if (name == except) continue;
        // A missing Version is compared as empty text. When the name matches but the version does
        // not, the search goes on to the other packages.
        if (name == relation.package && relation.satisfiedBy(paragraph.get("Version").value_or("")))
            return true;
        // An unversioned Provides satisfies only an unversioned relation, as in dpkg.
        if (!relation.op.empty()) continue;
        std::optional<std::string> provides = paragraph.get("Provides");
        if (!provides) continue;
        // A Provides that does not parse provides nothing.
        Result<std::vector<Alternatives>> provided = parseRelations(*provides);
        if (!provided) continue;
        for (const Alternatives& clause : *provided) {
            for (const Relation& offered : clause) {
                // Only the name counts here, whatever version the offer itself states.
                if (offered.package == relation.package) return true;
            }
        }
    }
    return false;
}

void PackageDatabase::put(Paragraph paragraph) {
    // Copied out first, as the paragraph is moved from below. The caller must have set Package.
    std::string name = *paragraph.get("Package");
    for (Paragraph& existing : packages_) {
        if (existing.get("Package") == name) {
            // Replaced where it stands, so a reinstall keeps the package's position in the status
            // file.
            existing = std::move(paragraph);
            return;
        }
    }
    packages_.push_back(std::move(paragraph));
}

void PackageDatabase::erase(std::string_view package) {
    // owners_ still names the erased package, which is why ownerOf checks each owner with find.
    std::erase_if(packages_, [&](const Paragraph& p) { return p.get("Package") == package; });
}

std::vector<std::string> PackageDatabase::fileList(std::string_view package) const {
    std::vector<std::string> paths;
    std::optional<std::string> text =
        readWhole(host(std::string(kInfoFolder) + "/" + std::string(package) + ".list"));
    if (!text) return paths;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        // Lines that do not start with a slash are skipped, while the top entry "/." is kept and
        // left for callers to handle.
        if (!line.empty() && line[0] == '/') paths.push_back(line);
    }
    return paths;
}

std::optional<std::string> PackageDatabase::ownerOf(std::string_view devicePath,
                                                    std::string_view except) const {
    auto it = owners_.find(devicePath);
    if (it == owners_.end()) return std::nullopt;
    for (const std::string& owner : it->second) {
        // Answers the first other owner in status file order that is still installed. The index
        // dates from load, so lists saved since then are not seen.
        if (owner != except && find(owner)) return owner;
    }
    return std::nullopt;
}

Status PackageDatabase::saveFileList(std::string_view package,
                                     const std::vector<std::string>& paths) const {
    std::string text;
    // One path a line, so a path must not hold a line break; memberDevicePath refuses such names
    // for package members.
    for (const std::string& path : paths) text += path + "\n";
    return writeAtomically(host(std::string(kInfoFolder) + "/" + std::string(package) + ".list"),
                           text);
}

void PackageDatabase::removeFileList(std::string_view package) const {
    std::error_code ec;
    // The error is dropped, so a package that never had a list can be removed too.
    std::filesystem::remove(host(std::string(kInfoFolder) + "/" + std::string(package) + ".list"),
                            ec);
}

Status PackageDatabase::saveStatus() const {
    // Rewrites the whole file from packages_. Install and removal call this last, after the file
    // list has been dealt with.
    return writeAtomically(host(kStatusFile), formatParagraphs(packages_));
}

}  // namespace sim::packages
