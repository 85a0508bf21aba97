#include "sim/device/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#include "support/file_descriptor.h"
#include "support/timed_line_read.h"

extern char** environ;

namespace sim {

namespace {

std::string reasonOf(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// What one standard stream of the child becomes: the descriptor the child takes over at the
// stream's number (none: it inherits this process's stream), and this process's end of a
// pipe. Both close on exec, so no other child inherits them, and with their owner, so a start
// that fails half way leaks neither.
struct PreparedStream {
    support::FileDescriptor childEnd;
    support::FileDescriptor parentEnd;
};

const char* streamName(int number) {
    return number == STDIN_FILENO    ? "standard input"
           : number == STDOUT_FILENO ? "standard output"
                                     : "standard error";
}

// The descriptors of `choice` for the stream `number`, or why they could not be made.
Result<PreparedStream> prepareStream(const StreamChoice& choice, int number) {
    const bool childReads = number == STDIN_FILENO;
    PreparedStream prepared;
    if (std::holds_alternative<stream::Pipe>(choice)) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return failure(std::string("cannot make a pipe for its ") + streamName(number) + ": " +
                           reasonOf(errno));
        support::FileDescriptor readEnd(fds[0]), writeEnd(fds[1]);
        prepared.childEnd = childReads ? std::move(readEnd) : std::move(writeEnd);
        prepared.parentEnd = childReads ? std::move(writeEnd) : std::move(readEnd);
        return prepared;
    }
    std::filesystem::path file;
    if (std::holds_alternative<stream::Discard>(choice)) file = "/dev/null";
    if (const auto* named = std::get_if<stream::File>(&choice)) file = named->path;
    if (file.empty()) return prepared;  // inherited
    const int flags = childReads ? O_RDONLY | O_CLOEXEC : O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    prepared.childEnd.reset(::open(file.c_str(), flags, 0600));
    if (!prepared.childEnd)
        return failure("cannot open " + file.string() + " for its " + streamName(number) + ": " +
                       reasonOf(errno));
    return prepared;
}

// The spawn attributes and file actions, released when the start is done.
struct SpawnSetup {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    SpawnSetup() {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
};

// What a child started by forkAndExec does before it runs the program: the same as the spawn
// attributes and file actions of posix_spawn, which cannot set a parent-death signal.
struct ForkedChildSetup {
    int stdinFrom = -1;   // dup'ed onto standard input when >= 0
    int stdoutFrom = -1;  // dup'ed onto standard output when >= 0
    int stderrFrom = -1;  // dup'ed onto standard error when >= 0
    bool newProcessGroup = false;
    bool newSession = false;
    pid_t parent = -1;
};

// Puts `from` at `to` without the close-on-exec flag it carries. Async-signal-safe.
bool moveDescriptor(int from, int to) {
    if (from == to) return ::fcntl(to, F_SETFD, 0) == 0;
    return ::dup2(from, to) == to;
}

// Runs in the forked child of a threaded process: system calls only, no allocation.
[[noreturn]] void becomeProgram(const char* program, char* const* argv, char* const* envp,
                                const ForkedChildSetup& setup, int reportError) {
    // Set first, then check: a parent that ended before the call sent no signal.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0 || ::getppid() != setup.parent) {
        ::_exit(127);
    }
    bool ready =
        setup.newSession ? ::setsid() >= 0 : !setup.newProcessGroup || ::setpgid(0, 0) == 0;
    if (ready && setup.stdinFrom >= 0) ready = moveDescriptor(setup.stdinFrom, STDIN_FILENO);
    if (ready && setup.stdoutFrom >= 0) ready = moveDescriptor(setup.stdoutFrom, STDOUT_FILENO);
    if (ready && setup.stderrFrom >= 0) ready = moveDescriptor(setup.stderrFrom, STDERR_FILENO);
    if (ready) {
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        for (int signal = 1; signal < NSIG; ++signal) {
            if (signal != SIGKILL && signal != SIGSTOP) ::sigaction(signal, &byDefault, nullptr);
        }
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(program, argv, envp);
    }
    const int error = errno;
    (void)!::write(reportError, &error, sizeof error);
    ::_exit(127);
}

// fork and exec with the setup of a spawn and a parent-death signal; answers the child's pid
// or the errno of its failure to start (as posix_spawn does).
int forkAndExec(pid_t* pid, const char* program, char* const* argv, char* const* envp,
                const ForkedChildSetup& setup) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return errno;
    *pid = ::fork();
    if (*pid < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return error;
    }
    if (*pid == 0) becomeProgram(program, argv, envp, setup, report[1]);
    ::close(report[1]);
    // The pipe closes on exec: no bytes means the program runs; an errno means it never will.
    int error = 0;
    const long got = support::readSome(report[0], reinterpret_cast<char*>(&error), sizeof error);
    ::close(report[0]);
    if (got == static_cast<long>(sizeof error)) {
        while (::waitpid(*pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        *pid = -1;
        return error != 0 ? error : ECHILD;
    }
    return 0;
}

}  // namespace

std::string ExitStatus::describe() const {
    if (signal != 0)
        return std::string("ended by signal ") + std::to_string(signal) + " (" +
               ::strsignal(signal) + ")";
    return "exited with status " + std::to_string(code);
}

ExitStatus decodeWaitStatus(int status) {
    if (WIFSIGNALED(status)) return {0, WTERMSIG(status)};
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0};
}

namespace {

// The spawn attributes of every child: signals as a fresh process has them, and its group or
// session.
void setAttributes(posix_spawnattr_t& attributes, const SpawnOptions& options) {
    // The child starts clean whatever this process blocks or ignores for its own wait loop.
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.newSession) {
        flags |= POSIX_SPAWN_SETSID;  // a session leader leads its own group too
    } else if (options.newProcessGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    posix_spawnattr_setflags(&attributes, flags);
}

// Starts the program by posix_spawn: the pid, or the errno of the failure.
int startSpawned(pid_t* pid, const char* program, char* const* argv, char* const* envp,
                 const PreparedStream (&streams)[3], const SpawnOptions& options) {
    SpawnSetup setup;
    for (int number = 0; number < 3; ++number) {
        if (streams[number].childEnd)
            posix_spawn_file_actions_adddup2(&setup.actions, streams[number].childEnd.get(),
                                             number);
    }
    setAttributes(setup.attributes, options);
    return ::posix_spawn(pid, program, &setup.actions, &setup.attributes, argv, envp);
}

// Starts the program by fork and exec, for the parent-death signal that posix_spawn cannot set.
int startForked(pid_t* pid, const char* program, char* const* argv, char* const* envp,
                const PreparedStream (&streams)[3], const SpawnOptions& options) {
    ForkedChildSetup forked;
    forked.stdinFrom = streams[STDIN_FILENO].childEnd.get();
    forked.stdoutFrom = streams[STDOUT_FILENO].childEnd.get();
    forked.stderrFrom = streams[STDERR_FILENO].childEnd.get();
    forked.newProcessGroup = options.newProcessGroup;
    forked.newSession = options.newSession;
    forked.parent = ::getpid();
    return forkAndExec(pid, program, argv, envp, forked);
}

}  // namespace

Result<ChildProcess> ChildProcess::spawn(const std::string& program,
                                         const std::vector<std::string>& arguments,
                                         const SpawnOptions& options) {
    const StreamChoice* choices[3] = {&options.standardInput, &options.standardOutput,
                                      &options.standardError};
    PreparedStream streams[3];
    for (int number = 0; number < 3; ++number) {
        Result<PreparedStream> prepared = prepareStream(*choices[number], number);
        if (!prepared) return failure("cannot start " + program + ": " + prepared.error().message);
        streams[number] = std::move(prepared).value();
    }

    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    if (options.environment) {
        for (const std::string& e : *options.environment)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
    }
    char* const* environment = options.environment ? envp.data() : environ;
    ChildProcess child;
    const int error =
        options.endsWithParent
            ? startForked(&child.pid_, program.c_str(), argv.data(), environment, streams, options)
            : startSpawned(&child.pid_, program.c_str(), argv.data(), environment, streams,
                           options);
    if (error != 0) {
        child.pid_ = -1;
        return failure("cannot start " + program + ": " + reasonOf(error));
    }
    // The child's ends are the child's now; this process keeps its own.
    child.stdin_ = std::move(streams[STDIN_FILENO].parentEnd);
    child.stdout_ = std::move(streams[STDOUT_FILENO].parentEnd);
    child.stderr_ = std::move(streams[STDERR_FILENO].parentEnd);
    child.leadsGroup_ = options.newProcessGroup || options.newSession;
    return child;
}

pid_t ChildProcess::disown() {
    pid_t pid = pid_;
    closeStdin();
    stdout_.reset();
    stderr_.reset();
    pid_ = -1;
    return pid;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept {
    *this = std::move(other);
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        release();
        pid_ = std::exchange(other.pid_, -1);
        leadsGroup_ = other.leadsGroup_;
        stdin_ = std::move(other.stdin_);
        stdout_ = std::move(other.stdout_);
        stderr_ = std::move(other.stderr_);
        pending_ = std::move(other.pending_);
        status_ = std::exchange(other.status_, std::nullopt);
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    release();
}

void ChildProcess::release() noexcept {
    stdin_.reset();
    stdout_.reset();
    stderr_.reset();
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    pid_ = -1;
}

namespace {

// MSG_NOSIGNAL is for sockets: a write on a pipe whose reader is gone raises SIGPIPE, which
// ends any program that has not ignored it (a test, a tool that embeds this). The signal is
// held back on the writing thread for the write, and one the write raised is taken away again
// before it is let through, so the write just fails with EPIPE.
class SigpipeHeldBack {
  public:
    SigpipeHeldBack() {
        ::sigemptyset(&pipeOnly_);
        ::sigaddset(&pipeOnly_, SIGPIPE);
        sigset_t pending;
        ::sigemptyset(&pending);
        ::sigpending(&pending);
        alreadyPending_ = ::sigismember(&pending, SIGPIPE) == 1;
        ::pthread_sigmask(SIG_BLOCK, &pipeOnly_, &previous_);
    }
    SigpipeHeldBack(const SigpipeHeldBack&) = delete;
    SigpipeHeldBack& operator=(const SigpipeHeldBack&) = delete;
    ~SigpipeHeldBack() {
        if (raised_ && !alreadyPending_) {
            const timespec now{};
            while (::sigtimedwait(&pipeOnly_, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    void writeRaisedIt() noexcept { raised_ = true; }

  private:
    sigset_t pipeOnly_;
    sigset_t previous_;
    bool alreadyPending_ = false;
    bool raised_ = false;
};

}  // namespace

bool ChildProcess::write(const std::string& text) {
    SigpipeHeldBack held;
    if (support::writeAll(stdin_.get(), text)) return true;
    if (errno == EPIPE) held.writeRaisedIt();
    return false;
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout) {
    bool ended = false;
    std::optional<std::string> line =
        support::readLineWithin(stdout_ ? stdout_.get() : -1, pending_, timeout, ended);
    if (ended) stdout_.reset();
    return line;
}

void ChildProcess::closeStdin() {
    stdin_.reset();
}

Result<CapturedOutput> ChildProcess::readToEnd(std::size_t limit) {
    CapturedOutput captured;
    struct Stream {
        support::FileDescriptor& fd;
        std::string& text;
    };
    Stream streams[] = {{stdout_, captured.standardOutput}, {stderr_, captured.standardError}};
    char buffer[65536];
    // Both pipes are drained together, so a child that fills one while the other is read
    // never blocks.
    while (stdout_ || stderr_) {
        pollfd fds[2] = {{stdout_.get(), POLLIN, 0}, {stderr_.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return failure("cannot read the output of process " + std::to_string(pid_) + ": " +
                           reasonOf(errno));
        }
        for (int i = 0; i < 2; ++i) {
            Stream& stream = streams[i];
            if (!stream.fd || fds[i].revents == 0) continue;
            const long n = support::readSome(stream.fd.get(), buffer, sizeof buffer);
            if (n <= 0) {
                stream.fd.reset();
                continue;
            }
            std::size_t room = limit - stream.text.size();
            if (static_cast<std::size_t>(n) > room) {
                stream.text.append(buffer, room);
                captured.truncated = true;
                stdout_.reset();
                stderr_.reset();
                break;
            }
            stream.text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    return captured;
}

void ChildProcess::signal(int signal, bool wholeGroup) {
    if (pid_ <= 0 || status_) return;
    if (wholeGroup && leadsGroup_) {
        ::kill(-pid_, signal);
    } else {
        ::kill(pid_, signal);
    }
}

std::optional<ExitStatus> ChildProcess::poll() {
    if (status_ || pid_ <= 0) return status_;
    int status = 0;
    pid_t got = ::waitpid(pid_, &status, WNOHANG);
    if (got == pid_) status_ = decodeWaitStatus(status);
    return status_;
}

std::optional<ExitStatus> ChildProcess::waitFor(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return status_.value_or(ExitStatus{});  // nothing was started, or it moved away
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!poll()) {
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
}

ExitStatus ChildProcess::wait() {
    if (status_ || pid_ <= 0) return status_.value_or(ExitStatus{});
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0) {
        if (errno != EINTR) return ExitStatus{-1, 0};
    }
    status_ = decodeWaitStatus(status);
    return *status_;
}

std::string currentExecutable() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? "/proc/self/exe" : self.string();
}

}  // namespace sim
