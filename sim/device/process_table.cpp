#include "sim/device/process_table.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

#include "support/atomic_write.h"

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
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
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

namespace {

std::optional<unsigned long long> readRecord(const fs::path& record) {
    std::ifstream in(record);
    unsigned long long start = 0;
    if (!(in >> start)) return std::nullopt;
    return start;
}

// A record is live when its pid runs and started when the record says.
bool isLive(pid_t pid, const fs::path& record) {
    std::optional<unsigned long long> recorded = readRecord(record);
    std::optional<unsigned long long> actual = processStartTime(pid);
    return recorded && actual && *recorded == *actual;
}

std::optional<pid_t> pidOfRecord(const fs::path& record) {
    const std::string name = record.filename().string();
    if (name.empty() || name.size() > 10 ||
        !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    long long pid = std::stoll(name);
    if (pid <= 0 || pid > 0x7fffffff) return std::nullopt;
    return static_cast<pid_t>(pid);
}

}  // namespace

std::optional<ProcessRecord> ProcessRecord::create(const fs::path& runFolder,
                                                   std::string_view name) {
    if (!isProcessName(name)) return std::nullopt;
    std::optional<unsigned long long> start = processStartTime(::getpid());
    if (!start) return std::nullopt;
    std::error_code ec;
    fs::path folder = processTableFolder(runFolder) / std::string(name);
    fs::create_directories(folder, ec);
    if (ec) return std::nullopt;
    fs::path target = folder / std::to_string(::getpid());
    // A record means nothing after a restart (its process is gone), so it is not flushed to
    // disk; it still appears whole, never half written, to a killall reading the folder.
    support::AtomicWriteOptions options;
    options.flush = false;
    if (support::writeFileAtomically(target, std::to_string(*start) + "\n", options))
        return std::nullopt;
    return ProcessRecord(target);
}

ProcessRecord::ProcessRecord(ProcessRecord&& other) noexcept : path_(std::move(other.path_)) {
    other.path_.clear();
}

ProcessRecord& ProcessRecord::operator=(ProcessRecord&& other) noexcept {
    if (this != &other) {
        ProcessRecord old(std::move(*this));
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

ProcessRecord::~ProcessRecord() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove(path_, ec);
}

std::vector<pid_t> findProcesses(const fs::path& runFolder, std::string_view name) {
    std::vector<pid_t> pids;
    if (!isProcessName(name)) return pids;
    std::error_code ec;
    fs::path folder = processTableFolder(runFolder) / std::string(name);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        std::optional<pid_t> pid = pidOfRecord(entry.path());
        if (!pid) continue;
        if (isLive(*pid, entry.path())) {
            pids.push_back(*pid);
        } else {
            std::error_code ignored;
            fs::remove(entry.path(), ignored);
        }
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

std::vector<std::string> runningProcessNames(const fs::path& runFolder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(processTableFolder(runFolder), ec)) {
        std::string name = entry.path().filename().string();
        if (!findProcesses(runFolder, name).empty()) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace sim
