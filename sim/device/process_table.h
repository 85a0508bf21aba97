// The process table of one device root. Each simulated process (backboardd, every app) leaves
// a record "<run folder>/processes/<name>/<pid>" holding its start time and the identity
// (device and inode) of its device root's folder, so the device's killall finds processes by
// name within its own root only, never another root's or the machine's. The start time guards
// against a reused pid: a record whose pid now belongs to another process is stale and is
// removed when found. The root's identity guards against a copy of a running root (cp -a),
// whose table holds the original's records: they match no process of the copy.
//
// Records are regular files, opened without following links and without blocking; the table's
// folders are reached (and made) by a walk beneath the device root that follows no link, so a
// link planted in the run folder never leads a record, or a look for one, out of the root.
// Anything else planted there (a FIFO, a link, a folder) is no record and is left alone.
//
// Host paths only and the standard library only: the device's killall links this alone.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/result.h"
#include "support/file_descriptor.h"

namespace sim {

// The folder of the process table under a device root's host path of "/var/run/duskveil".
std::filesystem::path processTableFolder(const std::filesystem::path& runFolder);

// True for a name that can be a record's folder: not empty, no '/', not "." or "..".
bool isProcessName(std::string_view name);

// The start time of a live process (field 22 of /proc/<pid>/stat), or none when it is gone.
std::optional<unsigned long long> processStartTime(pid_t pid);

// Whether the process still runs: a zombie (ended, waiting for its parent to reap it) does
// not; a process whose parent is gone may wait a while for the machine's init to reap it.
bool processRuns(pid_t pid);

// This process's record under a name, removed again when the record is destroyed.
class ProcessRecord {
  public:
    // Writes the record (atomically: a temporary file renamed into place). A failure names
    // the path and what is wrong there.
    static Result<ProcessRecord> create(const std::filesystem::path& runFolder,
                                        std::string_view name);
    ProcessRecord(ProcessRecord&& other) noexcept;
    ProcessRecord& operator=(ProcessRecord&& other) noexcept;
    ProcessRecord(const ProcessRecord&) = delete;
    ProcessRecord& operator=(const ProcessRecord&) = delete;
    ~ProcessRecord();

    const std::filesystem::path& path() const noexcept { return path_; }

  private:
    ProcessRecord(std::filesystem::path path, support::FileDescriptor folder)
        : path_(std::move(path)), folder_(std::move(folder)) {}
    std::filesystem::path path_;      // empty once moved from
    support::FileDescriptor folder_;  // the record's folder, where it is removed again
};

// Removes the record of `pid` under `name` (one of a process that ended without removing it);
// true when there was one, a regular file, to remove.
bool removeRecord(const std::filesystem::path& runFolder, std::string_view name, pid_t pid);

// The live processes recorded under a name, in increasing pid order; stale records are removed.
std::vector<pid_t> findProcesses(const std::filesystem::path& runFolder, std::string_view name);

// Every name with at least one live process, sorted.
std::vector<std::string> runningProcessNames(const std::filesystem::path& runFolder);

// Every live process the table records, of every name.
std::vector<pid_t> recordedProcesses(const std::filesystem::path& runFolder);

}  // namespace sim
