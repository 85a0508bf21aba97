// A child process started with posix_spawn whose standard output the test reads line by line.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

// Owns the child and the read end of its pipe. A positive `pid_` means a child not yet reaped;
// both ways of reaping it set `pid_` back to -1, so the destructor signals only a child that is
// still its own.
class ChildProcess {
  public:
    explicit ChildProcess(std::vector<std::string> args) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return;
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        ::posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::vector<char*> argv;
        // The pointers lead into `args`, the constructor's own copy, which outlives the spawn
        // call.
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        // posix_spawn does not search PATH, so the first argument must be a path to the program.
        // It returns an error number on failure, and `pid_` is then reset because its value is not
        // dependable.
        if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        // The parent's write end is closed by now; otherwise reads would never report the end of
        // the child's output.
        out_ = pipeFds[0];
    }
    ~ChildProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }

    // The next line the child printed, without its end; none after `timeout` or at its end.
    std::optional<std::string> readLine(
        std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        // One deadline covers the whole call, so output trickling in without a newline cannot
        // prolong the wait.
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            // One read may bring several lines: from "a\nb\n" this call returns "a", and the next
            // returns "b" without polling.
            if (auto end = buffered_.find('\n'); end != std::string::npos) {
                std::string line = buffered_.substr(0, end);
                buffered_.erase(0, end + 1);
                return line;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd fd{out_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char chunk[256];
            ssize_t got = ::read(out_, chunk, sizeof chunk);
            // At the end of output, text without a final newline stays in `buffered_` and is not
            // returned.
            if (got <= 0) return std::nullopt;
            buffered_.append(chunk, static_cast<std::size_t>(got));
        }
    }

    // The exit status, or -1 when it did not exit normally within `timeout` (then it is killed).
    int wait(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child is still running.
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) return -1;  // the destructor kills it
            ::usleep(1000);
        }
        // The child is reaped, so the system may give its id to another process, which the
        // destructor must not kill.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Needs a child for which started() is true. Output already in the pipe can still be read
    // afterwards.
    void killNow() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffered_;
};
