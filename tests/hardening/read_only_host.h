// Runs a program in a view of this machine where every mount is read-only: a fresh user and
// mount namespace in which each mount is bound read-only over itself. A test that hands a
// command the machine's own "/" runs it here, so that a command that fails to refuse it meets
// "read-only file system" instead of overwriting the host's files.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace hardening::testing {

struct ReadOnlyRun {
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string err;  // what it wrote to stderr
};

namespace detail {

// The mount points of this process, from /proc/self/mountinfo (octal escapes undone).
inline std::vector<std::string> mountPoints() {
    std::vector<std::string> points;
    std::ifstream info("/proc/self/mountinfo");
    for (std::string line; std::getline(info, line);) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        fields >> id >> parent >> device >> root >> point;
        std::string unescaped;
        for (std::size_t i = 0; i < point.size(); ++i) {
            if (point[i] == '\\' && i + 3 < point.size()) {
                unescaped += static_cast<char>(std::stoi(point.substr(i + 1, 3), nullptr, 8));
                i += 3;
            } else {
                unescaped += point[i];
            }
        }
        points.push_back(unescaped);
    }
    return points;
}

inline void writeFile(const char* path, const std::string& text) {
    int fd = ::open(path, O_WRONLY);
    if (fd < 0) return;
    (void)!::write(fd, text.data(), text.size());
    ::close(fd);
}

// Runs in the forked child: system calls only. False when the view could not be made.
inline bool enterReadOnlyView(const std::vector<std::string>& points, const std::string& uidMap,
                              const std::string& gidMap) {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    writeFile("/proc/self/setgroups", "deny");
    writeFile("/proc/self/uid_map", uidMap);
    writeFile("/proc/self/gid_map", gidMap);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    bool rootIsReadOnly = false;
    for (const std::string& point : points) {
        struct statvfs current;
        if (::statvfs(point.c_str(), &current) != 0) continue;
        // Flags a user namespace may not drop must be kept on the remount.
        unsigned long flags = MS_REMOUNT | MS_BIND | MS_RDONLY;
        if (current.f_flag & ST_NOSUID) flags |= MS_NOSUID;
        if (current.f_flag & ST_NODEV) flags |= MS_NODEV;
        if (current.f_flag & ST_NOEXEC) flags |= MS_NOEXEC;
        if (current.f_flag & ST_NOATIME) flags |= MS_NOATIME;
        if (current.f_flag & ST_NODIRATIME) flags |= MS_NODIRATIME;
        if (current.f_flag & ST_RELATIME) flags |= MS_RELATIME;
        const bool done = ::mount(nullptr, point.c_str(), nullptr, flags, nullptr) == 0;
        if (point == "/") rootIsReadOnly = done;
    }
    // The one mount that must be read-only is "/": that is where a device root of "/" writes.
    struct statvfs root;
    return rootIsReadOnly && ::statvfs("/", &root) == 0 && (root.f_flag & ST_RDONLY);
}

}  // namespace detail

// Whether this machine lets an unprivileged process make the view (user namespaces enabled).
inline bool readOnlyViewAvailable() {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs `program` with `arguments` (arguments[0] is its name) and `environment` in the
// read-only view. `inView`, when given, runs in the child once the view is made (to mount
// something of its own over it); false from it, like a view that could not be made, ends the
// child with exit status 125 and nothing run. Call from a single-threaded test.
inline ReadOnlyRun runReadOnly(const std::string& program,
                               const std::vector<std::string>& arguments,
                               const std::vector<std::string>& environment,
                               const std::function<bool()>& inView = {}) {
    const std::vector<std::string> points = detail::mountPoints();
    const std::string uidMap = "0 " + std::to_string(::getuid()) + " 1";
    const std::string gidMap = "0 " + std::to_string(::getgid()) + " 1";
    std::vector<char*> argv, envp;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    int errors[2];
    if (::pipe(errors) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(errors[0]);
        ::dup2(errors[1], STDERR_FILENO);
        int quiet = ::open("/dev/null", O_RDWR);
        ::dup2(quiet, STDIN_FILENO);
        ::dup2(quiet, STDOUT_FILENO);
        if (!detail::enterReadOnlyView(points, uidMap, gidMap)) ::_exit(125);
        if (inView && !inView()) ::_exit(125);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(126);
    }
    ::close(errors[1]);
    ReadOnlyRun run;
    char buffer[4096];
    for (ssize_t n; (n = ::read(errors[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        run.err.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(errors[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace hardening::testing
