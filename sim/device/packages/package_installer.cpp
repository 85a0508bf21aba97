#include "sim/device/packages/package_installer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "sim/device/packages/deb_file.h"
#include "sim/device/packages/member_paths.h"
#include "sim/device/packages/package_database.h"
#include "support/file_descriptor.h"
#include "support/lock_file.h"
#include "support/open_beneath.h"

namespace sim::packages {

namespace fs = std::filesystem;

namespace {

// What the device file system holds at a path, without following a link there.
enum class Existing { Nothing, Folder, Link, Other };

Existing existing(const fs::path& host) {
    struct stat st {};
    if (::lstat(host.c_str(), &st) != 0) return Existing::Nothing;
    if (S_ISLNK(st.st_mode)) return Existing::Link;
    if (S_ISDIR(st.st_mode)) return Existing::Folder;
    return Existing::Other;
}

std::string parentOf(const std::string& devicePath) {
    std::size_t slash = devicePath.rfind('/');
    return slash == 0 ? "/" : devicePath.substr(0, slash);
}

// A device root has its package database folder from `device init` on; a folder without one
// is no device, and nothing is made there.
Status requireDevice(const fs::path& root) {
    if (existing(root / "var/lib/dpkg") != Existing::Folder)
        return failure(
            root.string() +
            " holds no device (no package database); lay one out with `duskveil device init`");
    return {};
}

// Holds dpkg's lock of the device's database while a package is installed or removed, so two
// commands on one device never interleave.
class DatabaseLock {
  public:
    static Result<DatabaseLock> take(const fs::path& root) {
        fs::path folder = root / "var/lib/dpkg";
        // Beneath the root, no link followed; the lock file is this user's alone, 0600.
        auto opened =
            support::openBeneath(root, "var/lib/dpkg/lock",
                                 {.flags = O_RDWR | O_CREAT, .mode = 0600, .makeFolders = true});
        if (!opened)
            return failure("cannot lock the device's package database: " + opened.error().message);
        support::FileDescriptor fd = std::move(opened).value();
        if (Status claimed = support::claimLockFile(fd.get(), folder / "lock"); !claimed)
            return std::move(claimed).error();
        while (::flock(fd.get(), LOCK_EX) != 0) {
            if (errno != EINTR)
                return failure("cannot lock the device's package database in " + folder.string() +
                               ": " + std::strerror(errno));
        }
        return DatabaseLock(std::move(fd));
    }
    DatabaseLock(DatabaseLock&&) = default;
    DatabaseLock& operator=(DatabaseLock&&) = default;

  private:
    explicit DatabaseLock(support::FileDescriptor fd) : fd_(std::move(fd)) {}

    support::FileDescriptor fd_;  // closing it releases the lock
};

// A device's package database, read while its lock is held so that no other command changes
// it until this one is done.
struct LockedDatabase {
    DatabaseLock lock;
    PackageDatabase database;
};

// The database of the root, loaded under its lock.
Result<LockedDatabase> lockAndLoad(const fs::path& root) {
    Result<DatabaseLock> lock = DatabaseLock::take(root);
    if (!lock) return std::move(lock).error();
    Result<PackageDatabase> loaded = PackageDatabase::load(root);
    if (!loaded) return std::move(loaded).error();
    return LockedDatabase{std::move(lock).value(), std::move(loaded).value()};
}

Result<LockedDatabase> openDeviceDatabase(const fs::path& root) {
    if (Status device = requireDevice(root); !device) return std::move(device).error();
    return lockAndLoad(root);
}

constexpr std::string_view kDatabaseFolder = "/var/lib/dpkg";

bool isDatabasePath(std::string_view devicePath) {
    return devicePath.substr(0, kDatabaseFolder.size()) == kDatabaseFolder &&
           (devicePath.size() == kDatabaseFolder.size() ||
            devicePath[kDatabaseFolder.size()] == '/');
}

// One path the package puts on the device, in the order it is created.
struct Step {
    std::string devicePath;
    MemberType type = MemberType::Directory;
    unsigned mode = 0755;
    const std::string* content = nullptr;
    std::string linkTarget;
    bool create = true;  // false for a folder the device already has
};

class Plan {
  public:
    Plan(const fs::path& root, const PackageDatabase& database, std::string package)
        : root_(root), database_(database), package_(std::move(package)) {}

    Status add(const TarMember& member) {
        Result<std::string> devicePath = memberDevicePath(member.path);
        if (!devicePath) return std::move(devicePath).error();
        if (*devicePath == "/") return {};  // the archive's top folder: the device root itself
        // The database is the installer's own record: a package that wrote there could replace
        // another package's list of files (and then overwrite them) or its status.
        if (isDatabasePath(*devicePath))
            return failure("member " + *devicePath + " is in the package database (" +
                           std::string(kDatabaseFolder) + "), which no package may write");
        if (member.type == MemberType::HardLink)
            return failure("member " + *devicePath +
                           " is a hard link, which this device does not take");
        if (planned_.count(*devicePath)) {
            // dpkg-deb writes a folder once; anything else named twice is not a sound package.
            if (member.type == MemberType::Directory &&
                planned_[*devicePath] == MemberType::Directory)
                return {};
            return failure("member " + *devicePath + " appears twice");
        }
        if (Status folders = addFolders(parentOf(*devicePath)); !folders) return folders;

        Step step;
        step.devicePath = *devicePath;
        step.type = member.type;
        // Permission bits only: a package gets no set-user-id program onto the device.
        step.mode = member.mode & 0777;
        Existing there = existing(host(*devicePath));
        switch (member.type) {
            case MemberType::Directory:
                if (there == Existing::Link || there == Existing::Other)
                    return failure("folder " + *devicePath + " is " +
                                   (there == Existing::Link ? "a link" : "a file") +
                                   " on the device");
                step.create = there == Existing::Nothing;
                if (step.mode == 0) step.mode = 0755;
                break;
            case MemberType::Symlink: {
                Result<std::string> target = linkTargetWithinRoot(*devicePath, member.linkTarget);
                if (!target) return std::move(target).error();
                step.linkTarget = *target;
                [[fallthrough]];
            }
            case MemberType::File:
                if (there == Existing::Folder)
                    return failure(*devicePath + " is a folder on the device");
                if (auto owner = database_.ownerOf(*devicePath, package_))
                    return failure("trying to overwrite '" + *devicePath +
                                   "', which is also in package " + *owner);
                step.content = &member.content;
                if (step.mode == 0) step.mode = 0644;
                break;
            case MemberType::HardLink:
                break;
        }
        planned_[*devicePath] = member.type;
        steps_.push_back(std::move(step));
        return {};
    }

    const std::vector<Step>& steps() const { return steps_; }
    bool lists(const std::string& devicePath) const { return planned_.count(devicePath) != 0; }

  private:
    fs::path host(const std::string& devicePath) const { return root_ / devicePath.substr(1); }

    // Every folder on the way to a member must be a real folder: one the package makes or one
    // the device has; never a link (the package's own or the device's), never a file.
    Status addFolders(const std::string& folder) {
        if (folder == "/") return {};
        auto it = planned_.find(folder);
        if (it != planned_.end()) {
            if (it->second == MemberType::Directory) return {};
            return failure("a member passes through " + folder + ", which the package makes " +
                           (it->second == MemberType::Symlink ? "a link" : "a file"));
        }
        if (Status above = addFolders(parentOf(folder)); !above) return above;
        Existing there = existing(host(folder));
        if (there == Existing::Link)
            return failure("a member passes through " + folder + ", a link on the device");
        if (there == Existing::Other)
            return failure("a member passes through " + folder + ", a file on the device");
        Step step;
        step.devicePath = folder;
        step.create = there == Existing::Nothing;
        planned_[folder] = MemberType::Directory;
        steps_.push_back(std::move(step));
        return {};
    }

    const fs::path& root_;
    const PackageDatabase& database_;
    std::string package_;
    std::map<std::string, MemberType> planned_;
    std::vector<Step> steps_;
};

// What one install has made on the device so far; unless kept, it is taken back when the
// install stops early, so a refused or failed package leaves the device as it found it.
class StagedWrites {
  public:
    StagedWrites() = default;
    StagedWrites(const StagedWrites&) = delete;
    StagedWrites& operator=(const StagedWrites&) = delete;
    ~StagedWrites() {
        if (kept_) return;
        for (const auto& [written, place] : staged_) ::unlink(written.c_str());
        for (auto it = madeFolders_.rbegin(); it != madeFolders_.rend(); ++it) ::rmdir(it->c_str());
    }

    void madeFolder(fs::path folder) { madeFolders_.push_back(std::move(folder)); }
    void wrote(fs::path written, fs::path place) {
        staged_.emplace_back(std::move(written), std::move(place));
    }
    const std::vector<std::pair<fs::path, fs::path>>& staged() const { return staged_; }
    void keep() { kept_ = true; }

  private:
    std::vector<fs::path> madeFolders_;
    std::vector<std::pair<fs::path, fs::path>> staged_;  // written beside, final place
    bool kept_ = false;
};

// Puts the plan on the device: folders first as they come, every file and link beside its
// place as NAME.dpkg-new, and only when all of them are written, each renamed into place.
// A failure before the renames takes back everything this call made.
Status apply(const fs::path& root, const std::vector<Step>& steps) {
    StagedWrites writes;
    for (const Step& step : steps) {
        fs::path place = root / step.devicePath.substr(1);
        if (step.type == MemberType::Directory) {
            if (!step.create) continue;
            if (::mkdir(place.c_str(), 0700) != 0)
                return failure("cannot make " + place.string() + ": " + std::strerror(errno));
            writes.madeFolder(place);
            ::chmod(place.c_str(), step.mode);
            continue;
        }
        fs::path written = place;
        written += ".dpkg-new";
        ::unlink(written.c_str());  // a leftover of an interrupted install
        if (step.type == MemberType::Symlink) {
            if (::symlink(step.linkTarget.c_str(), written.c_str()) != 0)
                return failure("cannot make the link " + place.string() + ": " +
                               std::strerror(errno));
            writes.wrote(written, place);
            continue;
        }
        support::FileDescriptor file(
            ::open(written.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file) return failure("cannot write " + place.string() + ": " + std::strerror(errno));
        writes.wrote(written, place);
        if (!support::writeAll(file.get(), *step.content) || ::fchmod(file.get(), step.mode) != 0 ||
            !file.close()) {
            return failure("cannot write " + place.string() + ": " + std::strerror(errno));
        }
    }
    // Everything is written: from here on what is renamed stays, as it did before any rename.
    writes.keep();
    for (const auto& [written, place] : writes.staged()) {
        if (::rename(written.c_str(), place.c_str()) != 0)
            return failure("cannot put " + place.string() + " in place: " + std::strerror(errno));
    }
    return {};
}

// Whether a listed path can be touched: no "..", no link on the way (the list is a file in the
// root, and a damaged one must not lead a removal outside it).
bool safeToTouch(const fs::path& root, const std::string& devicePath) {
    if (devicePath.size() < 2 || !memberDevicePath(devicePath.substr(1))) return false;
    for (std::string folder = parentOf(devicePath); folder != "/"; folder = parentOf(folder)) {
        if (existing(root / folder.substr(1)) != Existing::Folder) return false;
    }
    return true;
}

// Removes listed paths that no other package lists, deepest first; folders only when empty.
void removeListed(const fs::path& root, const PackageDatabase& database, const std::string& package,
                  std::vector<std::string> paths) {
    std::sort(paths.begin(), paths.end(), std::greater<>());
    for (const std::string& devicePath : paths) {
        if (devicePath == "/." || !safeToTouch(root, devicePath)) continue;
        if (database.ownerOf(devicePath, package)) continue;
        fs::path place = root / devicePath.substr(1);
        if (existing(place) == Existing::Folder) {
            ::rmdir(place.c_str());  // a folder that still holds something stays
        } else {
            ::unlink(place.c_str());
        }
    }
}

// The package's name and version as its control file gives them, once the package is one
// this device takes.
struct Identity {
    std::string package;
    std::string version;
};

Result<Identity> checkControl(const Paragraph& control,
                              const std::vector<std::string>& controlMembers) {
    // A field's value goes into the device's status file as it stands; a control character
    // there (a NUL, a carriage return, a form feed) would change what that file says. Only the
    // line breaks and tabs of continuation lines belong to a value.
    for (const auto& [name, value] : control.fields()) {
        const bool refused = std::any_of(value.begin(), value.end(), [](char c) {
            return c != '\n' && c != '\t' && holdsControlCharacter(std::string_view(&c, 1));
        });
        if (refused)
            return failure("the control file's field " + name + " holds a control character ('" +
                           printable(value) + "')");
    }
    std::string package = control.get("Package").value_or("");
    if (!isPackageName(package))
        return failure("the control file names no valid package ('" + package + "')");
    std::string version = control.get("Version").value_or("");
    if (!isVersion(version))
        return failure("package " + package + " has no valid version ('" + version + "')");
    std::string architecture = control.get("Architecture").value_or("");
    // A real device's package holds ARM Mach-O binaries that no simulated process can load.
    if (architecture == "iphoneos-arm" || architecture == "iphoneos-arm64")
        return failure("package " + package + " is built for a real device (" + architecture +
                       "), whose binaries this simulated device cannot run; install the "
                       "package built for it (" +
                       std::string(deviceArchitecture()) + ")");
    if (architecture != deviceArchitecture() && architecture != "all")
        return failure("package " + package + " is for architecture '" + architecture +
                       "'; this device takes " + std::string(deviceArchitecture()));
    for (const char* script : {"preinst", "postinst", "prerm", "postrm", "config"}) {
        if (std::find(controlMembers.begin(), controlMembers.end(), script) != controlMembers.end())
            return failure("package " + package + " has a " + script +
                           " script; this device runs no program of a package");
    }
    return Identity{std::move(package), std::move(version)};
}

Status checkRelations(const Paragraph& control, const PackageDatabase& database,
                      const std::string& package) {
    for (const char* field : {"Pre-Depends", "Depends"}) {
        Result<std::vector<Alternatives>> clauses = parseRelations(control.get(field).value_or(""));
        if (!clauses)
            return failure("package " + package + ": " + field + ": " + clauses.error().message);
        for (const Alternatives& clause : *clauses) {
            bool met = std::any_of(clause.begin(), clause.end(), [&](const Relation& r) {
                return database.satisfies(r, package);
            });
            if (met) continue;
            std::string wanted;
            for (const Relation& r : clause) wanted += (wanted.empty() ? "" : " | ") + r.describe();
            return failure("dependency problems: " + package + " depends on " + wanted +
                           ", which the device does not have");
        }
    }
    Result<std::vector<Alternatives>> conflicts =
        parseRelations(control.get("Conflicts").value_or(""));
    if (!conflicts)
        return failure("package " + package + ": Conflicts: " + conflicts.error().message);
    for (const Alternatives& clause : *conflicts) {
        for (const Relation& r : clause) {
            if (database.satisfies(r, package))
                return failure("package " + package + " conflicts with " + r.describe() +
                               ", which the device has");
        }
    }
    return {};
}

Paragraph statusParagraph(const Paragraph& control, const std::string& package) {
    Paragraph status;
    status.set("Package", package);
    status.set("Status", "install ok installed");
    for (const auto& [name, value] : control.fields()) {
        if (!sameFieldName(name, "Package") && !sameFieldName(name, "Status"))
            status.set(name, value);
    }
    return status;
}

}  // namespace

std::string_view deviceArchitecture() {
    return DUSKVEIL_DEVICE_ARCHITECTURE;
}

Result<PackageReport> installPackage(const fs::path& root, const fs::path& debFile) {
    Result<DebFile> read = readDebFile(debFile);
    if (!read) return std::move(read).error();
    DebFile& deb = *read;
    Result<Identity> identity = checkControl(deb.control, deb.controlMembers);
    if (!identity) return std::move(identity).error();
    PackageReport report;
    report.package = identity->package;
    report.version = identity->version;
    Result<LockedDatabase> opened = openDeviceDatabase(root);
    if (!opened) return std::move(opened).error();
    PackageDatabase& database = opened->database;
    if (Status met = checkRelations(deb.control, database, report.package); !met)
        return std::move(met).error();
    report.reinstalled = database.find(report.package) != nullptr;

    Plan plan(root, database, report.package);
    for (const TarMember& member : deb.data) {
        if (Status added = plan.add(member); !added) return std::move(added).error();
    }
    if (Status applied = apply(root, plan.steps()); !applied) return std::move(applied).error();

    std::vector<std::string> listed = {"/."};
    for (const Step& step : plan.steps()) listed.push_back(step.devicePath);
    std::vector<std::string> dropped;
    for (const std::string& old : database.fileList(report.package)) {
        if (old != "/." && !plan.lists(old)) dropped.push_back(old);
    }
    removeListed(root, database, report.package, dropped);
    database.put(statusParagraph(deb.control, report.package));
    if (Status saved = database.saveFileList(report.package, listed); !saved)
        return std::move(saved).error();
    if (Status saved = database.saveStatus(); !saved) return std::move(saved).error();
    report.paths = listed.size() - 1;
    return report;
}

namespace {

// Removing `name` is refused while another installed package depends on it and nothing else
// the device has would meet that dependency.
Status checkNothingDependsOn(const PackageDatabase& database, std::string_view name) {
    for (const std::string& other : database.installedNames()) {
        if (other == name) continue;
        const Paragraph* paragraph = database.find(other);
        for (const char* field : {"Pre-Depends", "Depends"}) {
            Result<std::vector<Alternatives>> clauses =
                parseRelations(paragraph->get(field).value_or(""));
            // An installed record that does not parse depends on nothing.
            if (!clauses) continue;
            for (const Alternatives& clause : *clauses) {
                bool metNow = std::any_of(clause.begin(), clause.end(),
                                          [&](const Relation& r) { return database.satisfies(r); });
                bool metAfter = std::any_of(clause.begin(), clause.end(), [&](const Relation& r) {
                    return database.satisfies(r, name);
                });
                if (metNow && !metAfter)
                    return failure("dependency problems prevent removal of " + std::string(name) +
                                   ": " + other + " depends on it");
            }
        }
    }
    return {};
}

}  // namespace

Result<PackageReport> removePackage(const fs::path& root, std::string_view name) {
    PackageReport report;
    report.package = std::string(name);
    Result<LockedDatabase> opened = openDeviceDatabase(root);
    if (!opened) return std::move(opened).error();
    PackageDatabase& database = opened->database;
    const Paragraph* installed = database.find(name);
    if (!installed) return failure("package " + report.package + " is not installed");
    report.version = installed->get("Version").value_or("");
    if (Status free = checkNothingDependsOn(database, name); !free) return std::move(free).error();
    std::vector<std::string> listed = database.fileList(name);
    report.paths = listed.empty() ? 0 : listed.size() - 1;
    removeListed(root, database, report.package, listed);
    database.erase(name);
    database.removeFileList(name);
    if (Status saved = database.saveStatus(); !saved) return std::move(saved).error();
    return report;
}

Status recordBasePackages(const fs::path& root) {
    struct Base {
        const char* name;
        const char* version;
        const char* description;
        std::vector<std::string> folders;  // theirs, so removing a tweak leaves them in place
    };
    static const Base kBase[] = {
        {"mobilesubstrate",
         "0.9.7113",
         "The substrate loader of the simulated device",
         {"/Library", "/Library/MobileSubstrate", "/Library/MobileSubstrate/DynamicLibraries"}},
        {"preferenceloader",
         "2.2.6",
         "Settings entries of the simulated device's tweaks",
         {"/Library", "/Library/PreferenceBundles", "/Library/PreferenceLoader",
          "/Library/PreferenceLoader/Preferences"}},
    };
    Result<LockedDatabase> locked = lockAndLoad(root);
    if (!locked) return std::move(locked).error();
    PackageDatabase& database = locked->database;
    bool changed = false;
    for (const Base& base : kBase) {
        if (database.find(base.name)) continue;
        Paragraph paragraph;
        paragraph.set("Package", base.name);
        paragraph.set("Status", "install ok installed");
        paragraph.set("Priority", "required");
        paragraph.set("Architecture", std::string(deviceArchitecture()));
        paragraph.set("Version", base.version);
        paragraph.set("Description", base.description);
        database.put(std::move(paragraph));
        std::vector<std::string> listed = {"/."};
        listed.insert(listed.end(), base.folders.begin(), base.folders.end());
        if (Status saved = database.saveFileList(base.name, listed); !saved) return saved;
        changed = true;
    }
    if (changed) {
        if (Status saved = database.saveStatus(); !saved) return saved;
    }
    return {};
}

}  // namespace sim::packages
