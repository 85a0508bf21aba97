#include "sim/device/process_table.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <system_error>

#include "support/atomic_write.h"
#include "support/file_descriptor.h"
#include "support/open_beneath.h"
#include "support/read_file.h"

namespace sim {

namespace fs = std::filesystem;

fs::path processTableFolder(const fs::path& runFolder) {
    return runFolder / "processes";
}

bool isProcessName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::optional<unsigned long long> processStartTime(pid_t pid) {
    // A process that ends while its stat is read makes the read fail: it is gone.
    const std::optional<std::string> read =
        support::readWholeFile("/proc/" + std::to_string(pid) + "/stat");
    if (!read) return std::nullopt;
    const std::string& text = *read;
    // The command name (field 2) is in parentheses and may itself hold spaces and ')'.
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    // After the name come the state (field 3) ... the start time (field 22): 20 more fields.
    for (int i = 3; i < 22; ++i) {
        if (!(fields >> field)) return std::nullopt;
    }
    unsigned long long start = 0;
    if (!(fields >> start)) return std::nullopt;
    return start;
}

bool processRuns(pid_t pid) {
    if (pid <= 0 || ::kill(pid, 0) != 0) return false;
    // A process that ends while its stat is read makes the read fail: it no longer runs.
    const std::optional<std::string> read =
        support::readWholeFile("/proc/" + std::to_string(pid) + "/stat");
    if (!read) return false;
    const std::string& stat = *read;
    // "pid (comm) S ...": the state follows the last ')', since comm may hold any character.
    std::size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'Z';
}

namespace {

// The identity of a device root: its folder's device and inode. A copy of a root (cp -a) is
// another folder, so the records copied with it still name the root they were made in.
struct RootIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool operator==(const RootIdentity&) const = default;
};

// The device root of a run folder: "<root>/var/run/duskveil" belongs to <root>; any other
// folder given as a run folder stands for itself.
fs::path rootOfRunFolder(const fs::path& runFolder) {
    fs::path folder = runFolder.lexically_normal();
    if (folder.filename().empty()) folder = folder.parent_path();  // a trailing "/"
    const fs::path run = folder.parent_path();
    const fs::path var = run.parent_path();
    if (folder.filename() == "duskveil" && run.filename() == "run" && var.filename() == "var")
        return var.parent_path();
    return folder;
}

// The run folder as a walk beneath its device root takes it: the root and the run folder's
// path beneath it (none for a run folder that stands for itself).
struct RunPlace {
    fs::path root;
    std::string beneath;
};
RunPlace placeOfRunFolder(const fs::path& runFolder) {
    const fs::path root = rootOfRunFolder(runFolder);
    const fs::path relative = runFolder.lexically_normal().lexically_relative(root);
    return {root, relative == "." ? std::string() : relative.string()};
}

// The run folder's table folder `beneathRun` ("processes" or "processes/<name>"), reached by
// the walk beneath the root; made when missing if `make`.
Result<support::FileDescriptor> openTable(const fs::path& runFolder, const std::string& beneathRun,
                                          bool make) {
    const RunPlace place = placeOfRunFolder(runFolder);
    const std::string relative =
        place.beneath.empty() ? beneathRun : place.beneath + "/" + beneathRun;
    return support::openBeneath(place.root, relative,
                                {.folder = true, .makeFolders = make, .folderMode = 0777});
}

std::optional<RootIdentity> rootIdentity(const fs::path& runFolder) {
    struct stat root;
    if (::stat(rootOfRunFolder(runFolder).c_str(), &root) != 0) return std::nullopt;
    return RootIdentity{static_cast<unsigned long long>(root.st_dev),
                        static_cast<unsigned long long>(root.st_ino)};
}

// A record's text: "<start time> <root's device> <root's inode>".
std::string recordText(unsigned long long start, const RootIdentity& root) {
    return std::to_string(start) + " " + std::to_string(root.device) + " " +
           std::to_string(root.inode) + "\n";
}

struct RecordContent {
    unsigned long long start = 0;
    RootIdentity root;
};

// A record is a regular file: it is opened without following a link and without waiting (a
// FIFO planted in the table would block a reader forever), and anything else is no record.
enum class RecordRead { NotARecord, Unreadable, Read };

RecordRead readRecord(int folder, const char* file, RecordContent& content) {
    support::FileDescriptor fd(
        ::openat(folder, file, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat kind;
    if (!fd || ::fstat(fd.get(), &kind) != 0 || !S_ISREG(kind.st_mode))
        return RecordRead::NotARecord;
    char text[96];
    long got = support::readSome(fd.get(), text, sizeof text - 1);
    if (got <= 0) return RecordRead::Unreadable;
    std::istringstream fields(std::string(text, static_cast<std::size_t>(got)));
    if (!(fields >> content.start >> content.root.device >> content.root.inode))
        return RecordRead::Unreadable;
    return RecordRead::Read;
}

std::optional<pid_t> pidOfRecord(const std::string& name) {
    if (name.empty() || name.size() > 10 ||
        !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    long long pid = std::stoll(name);
    if (pid <= 0 || pid > 0x7fffffff) return std::nullopt;
    return static_cast<pid_t>(pid);
}

}  // namespace

Result<ProcessRecord> ProcessRecord::create(const fs::path& runFolder, std::string_view name) {
    if (!isProcessName(name)) return failure("\"" + std::string(name) + "\" is no process name");
    std::optional<unsigned long long> start = processStartTime(::getpid());
    if (!start) return failure("this process's start time cannot be read");
    const std::string beneathRun = "processes/" + std::string(name);
    Result<support::FileDescriptor> opened = openTable(runFolder, beneathRun, true);
    if (!opened) return std::move(opened).error();
    support::FileDescriptor folder = std::move(opened).value();
    std::optional<RootIdentity> root = rootIdentity(runFolder);
    if (!root) return failure("the device root of " + runFolder.string() + " cannot be read");
    const std::string file = std::to_string(::getpid());
    const fs::path recordPath = processTableFolder(runFolder) / std::string(name) / file;
    // Written through the folder the walk opened: the kernel resolves this name to that folder
    // itself, whatever the path to it holds by now.
    const fs::path through = "/proc/self/fd/" + std::to_string(folder.get()) + "/" + file;
    // A record means nothing after a restart (its process is gone), so it is not flushed to
    // disk; it still appears whole, never half written, to a killall reading the folder.
    support::AtomicWriteOptions options;
    options.flush = false;
    if (support::AtomicWrite written =
            support::writeFileAtomically(through, recordText(*start, *root), options);
        !written)
        return failure(recordPath.string() + ": " + written.error().message);
    return ProcessRecord(recordPath, std::move(folder));
}

ProcessRecord::ProcessRecord(ProcessRecord&& other) noexcept
    : path_(std::move(other.path_)), folder_(std::move(other.folder_)) {
    other.path_.clear();
}

ProcessRecord& ProcessRecord::operator=(ProcessRecord&& other) noexcept {
    if (this != &other) {
        ProcessRecord old(std::move(*this));
        path_ = std::move(other.path_);
        folder_ = std::move(other.folder_);
        other.path_.clear();
    }
    return *this;
}

ProcessRecord::~ProcessRecord() {
    if (path_.empty() || !folder_) return;
    ::unlinkat(folder_.get(), path_.filename().c_str(), 0);
}

bool removeRecord(const fs::path& runFolder, std::string_view name, pid_t pid) {
    if (!isProcessName(name)) return false;
    auto folder = openTable(runFolder, "processes/" + std::string(name), false);
    if (!folder) return false;
    const std::string file = std::to_string(pid);
    struct stat kind;
    return ::fstatat(folder->get(), file.c_str(), &kind, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(kind.st_mode) && ::unlinkat(folder->get(), file.c_str(), 0) == 0;
}

std::vector<pid_t> findProcesses(const fs::path& runFolder, std::string_view name) {
    std::vector<pid_t> pids;
    if (!isProcessName(name)) return pids;
    const std::optional<RootIdentity> root = rootIdentity(runFolder);
    if (!root) return pids;
    auto found = openTable(runFolder, "processes/" + std::string(name), false);
    if (!found) return pids;
    const support::FileDescriptor& folder = *found;
    for (const std::string& file : support::folderEntries(folder.get())) {
        std::optional<pid_t> pid = pidOfRecord(file);
        if (!pid) continue;
        RecordContent record;
        const RecordRead read = readRecord(folder.get(), file.c_str(), record);
        if (read == RecordRead::NotARecord) continue;
        std::optional<unsigned long long> started = processStartTime(*pid);
        const bool live = read == RecordRead::Read && started && *started == record.start;
        if (live && record.root == *root) {
            pids.push_back(*pid);
        } else if (!live) {
            ::unlinkat(folder.get(), file.c_str(), 0);  // stale: its process is gone
        }
        // A live process of another root (a record copied with its root) is left alone.
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

std::vector<std::string> runningProcessNames(const fs::path& runFolder) {
    std::vector<std::string> names;
    auto table = openTable(runFolder, "processes", false);
    if (!table) return names;
    for (const std::string& name : support::folderEntries(table->get())) {
        if (!findProcesses(runFolder, name).empty()) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<pid_t> recordedProcesses(const fs::path& runFolder) {
    std::vector<pid_t> pids;
    for (const std::string& name : runningProcessNames(runFolder)) {
        for (pid_t pid : findProcesses(runFolder, name)) pids.push_back(pid);
    }
    return pids;
}

}  // namespace sim
