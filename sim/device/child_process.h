// A started program: posix_spawn with a choice per standard stream (inherited, a pipe, the null
// device, a file), waited for or ended by its owner. The destructor ends (SIGKILL) and reaps a
// child still running, so no child outlives a failed caller as a zombie or an orphan.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sim/result.h"
#include "support/file_descriptor.h"

namespace sim {

// Where one standard stream of a child goes. One choice per stream, so a stream cannot be
// given two places.
namespace stream {
struct Inherit {};  // this process's own stream
struct Pipe {};     // a pipe to or from this process (write, readLine, readToEnd)
struct Discard {};  // /dev/null: nothing to read, whatever is written is dropped
// A file: standard input read from it; standard output or error written to it, created or
// emptied, with permissions 0600.
struct File {
    std::filesystem::path path;
};
}  // namespace stream
using StreamChoice = std::variant<stream::Inherit, stream::Pipe, stream::Discard, stream::File>;

struct SpawnOptions {
    StreamChoice standardInput;
    StreamChoice standardOutput;
    StreamChoice standardError;
    bool newProcessGroup = false;  // the child leads a group of its own (pgid = its pid)
    // The child is killed (SIGKILL) when this process ends, however it ends, kill -9 included:
    // the kernel's parent-death signal, set in the child before it runs the program. Should
    // this process end before the child has set it, the child sees so and never runs the
    // program. The signal follows the thread that starts the child, so start such children on
    // a thread that lives as long as the process (the main thread).
    bool endsWithParent = false;
    // The child leads a session of its own, with no terminal: a closed terminal or its Ctrl-C
    // never reaches it. Alone, for a daemon that outlives its starter; with endsWithParent,
    // for one that lives as long as its starter does.
    bool newSession = false;
    // The child's whole environment, as "NAME=value" entries; none: this process's.
    std::optional<std::vector<std::string>> environment;
};

// What a child wrote until it closed its output (readToEnd).
struct CapturedOutput {
    std::string standardOutput;
    std::string standardError;
    bool truncated = false;  // the child wrote more than the limit; the rest was not read
};

// How a child ended.
struct ExitStatus {
    int code = 0;    // valid when signal == 0
    int signal = 0;  // the signal that ended it, or 0 when it exited
    bool succeeded() const { return signal == 0 && code == 0; }
    std::string describe() const;
};

ExitStatus decodeWaitStatus(int status);

class ChildProcess {
  public:
    // Starts `program` with `arguments` (arguments[0] is the name it sees) and the environment
    // of `options` (this process's by default), with every signal unblocked and default
    // dispositions. When it cannot be started: "cannot start PROGRAM: why", or which of its
    // streams could not be prepared.
    static Result<ChildProcess> spawn(const std::string& program,
                                      const std::vector<std::string>& arguments,
                                      const SpawnOptions& options = {});

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t pid() const noexcept { return pid_; }
    bool reaped() const noexcept { return status_.has_value(); }

    // Writes all of `text` to the child's standard input; false when the child closed it.
    bool write(const std::string& text);
    // One line from the child's standard output, without its line break; none at the end of
    // the output or when no whole line came within `timeout`.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);
    void closeStdin();
    // Everything the child writes on its piped standard output and error until it closes
    // both, at most `limit` bytes of each (then it stops reading and says so).
    Result<CapturedOutput> readToEnd(std::size_t limit);

    // Sends a signal to the child (or to its group, when it leads one); harmless once reaped.
    void signal(int signal, bool wholeGroup = false);
    // The child's end, once it has ended; reaps it. None while it runs.
    std::optional<ExitStatus> poll();
    // Waits for the child's end (reaping it), at most `timeout`; none when it still runs.
    std::optional<ExitStatus> waitFor(std::chrono::milliseconds timeout);
    ExitStatus wait();
    // Gives the child up: it runs on, and this object no longer ends or reaps it (a daemon
    // that outlives its starter). Its pid.
    pid_t disown();
    // Records an end that the caller reaped itself (by waitpid on any child).
    void markReaped(int waitStatus) { status_ = decodeWaitStatus(waitStatus); }

  private:
    ChildProcess() = default;
    void release() noexcept;

    pid_t pid_ = -1;
    bool leadsGroup_ = false;
    support::FileDescriptor stdin_;
    support::FileDescriptor stdout_;
    support::FileDescriptor stderr_;
    std::string pending_;  // output read but not yet returned as a line
    std::optional<ExitStatus> status_;
};

// The path of the running program, to start another process of it ("/proc/self/exe" when
// the link cannot be read: the kernel still starts the same program from it).
std::string currentExecutable();

}  // namespace sim
