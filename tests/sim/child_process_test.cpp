// sim::ChildProcess: files and the null device in place of a child's standard streams, on both
// ways of starting (posix_spawn, and fork and exec for a parent-death signal), and starts that
// fail.
#include "sim/device/child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/fixtures/required.h"
#include "tests/fixtures/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int openDescriptors() {
    int count = 0;
    DIR* folder = ::opendir("/proc/self/fd");
    while (dirent* entry = ::readdir(folder)) count += entry->d_name[0] != '.';
    ::closedir(folder);
    return count - 1;  // the listing's own
}

TEST(ChildProcess, FilesTakeThePlaceOfTheStandardStreamsHoweverTheChildIsStarted) {
    for (bool endsWithParent : {false, true}) {
        SCOPED_TRACE(endsWithParent ? "fork and exec" : "posix_spawn");
        testing_support::TempFolder folder("duskveil-child");
        std::ofstream(folder / "in") << "from the file\n";
        std::ofstream(folder / "out") << "an older, longer content that must go";
        sim::SpawnOptions options;
        options.endsWithParent = endsWithParent;
        options.standardInput = sim::stream::File{folder / "in"};
        options.standardOutput = sim::stream::File{folder / "out"};
        options.standardError = sim::stream::File{folder / "err"};
        sim::ChildProcess child = testing_support::required(sim::ChildProcess::spawn(
            "/bin/sh", {"sh", "-c", "cat; echo to stderr >&2; exit 3"}, options));
        std::optional<sim::ExitStatus> end = child.waitFor(10s);
        ASSERT_TRUE(end);
        EXPECT_EQ(end->code, 3);
        EXPECT_EQ(contentOf(folder / "out"), "from the file\n");
        EXPECT_EQ(contentOf(folder / "err"), "to stderr\n");
    }
}

// A discarded stream is /dev/null in the child: its input ends at once, its output goes
// nowhere. The shell's own test compares its own descriptors with the null device.
TEST(ChildProcess, ADiscardedStreamIsTheNullDeviceHoweverTheChildIsStarted) {
    const std::string script =
        "cat; [ /proc/self/fd/0 -ef /dev/null ] || exit 10; [ /proc/self/fd/1 -ef /dev/null ] || "
        "exit 11; echo dropped; echo kept >&2";
    for (bool endsWithParent : {false, true}) {
        SCOPED_TRACE(endsWithParent ? "fork and exec" : "posix_spawn");
        sim::SpawnOptions options;
        options.endsWithParent = endsWithParent;
        options.standardInput = sim::stream::Discard{};
        options.standardOutput = sim::stream::Discard{};
        options.standardError = sim::stream::Pipe{};
        sim::ChildProcess child = testing_support::required(
            sim::ChildProcess::spawn("/bin/sh", {"sh", "-c", script}, options));
        sim::CapturedOutput output = testing_support::required(child.readToEnd(4096));
        EXPECT_EQ(output.standardError, "kept\n");
        EXPECT_EQ(output.standardOutput, "") << "standard output was not piped";
        const sim::ExitStatus end = child.wait();
        EXPECT_TRUE(end.succeeded()) << end.describe() << " (10: input, 11: output)";
    }
}

// A start that fails says why in one sentence that names the program, whichever way it was
// started and whichever part failed, and leaves no descriptor of its own open.
TEST(ChildProcess, StartsThatCannotBeMadeSayWhyAndLeaveNoDescriptorOpen) {
    const int before = openDescriptors();
    struct Case {
        const char* name;
        std::string program;
        sim::SpawnOptions options;
        std::string message;
    };
    sim::SpawnOptions forked;
    forked.endsWithParent = true;
    sim::SpawnOptions missingInput;
    missingInput.standardInput = sim::stream::File{"/nonexistent/input"};
    sim::SpawnOptions unwritableOutput;
    unwritableOutput.standardError = sim::stream::File{"/nonexistent/errors"};
    const Case cases[] = {
        {"no such program, posix_spawn",
         "/nonexistent/program",
         {},
         "cannot start /nonexistent/program: No such file or directory"},
        {"no such program, fork and exec", "/nonexistent/program", forked,
         "cannot start /nonexistent/program: No such file or directory"},
        {"not a program", "/dev/null", forked, "cannot start /dev/null: Permission denied"},
        {"input file missing", "/bin/true", missingInput,
         "cannot start /bin/true: cannot open /nonexistent/input for its standard input: No "
         "such file or directory"},
        {"error file in a missing folder", "/bin/true", unwritableOutput,
         "cannot start /bin/true: cannot open /nonexistent/errors for its standard error: No "
         "such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Result<sim::ChildProcess> started =
            sim::ChildProcess::spawn(c.program, {"program"}, c.options);
        ASSERT_FALSE(started.ok());
        EXPECT_EQ(started.error().message, c.message);
        EXPECT_EQ(started.error().message.find('\n'), std::string::npos) << "one line";
    }

    // Room for exactly one pipe: the standard input's is made, the standard output's cannot
    // be, and the first must not stay open.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    std::vector<int> fillers;
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(before + 8);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fillers.push_back(fd);
    ::close(fillers.back());
    ::close(fillers[fillers.size() - 2]);
    fillers.resize(fillers.size() - 2);
    sim::SpawnOptions pipes;
    pipes.standardInput = sim::stream::Pipe{};
    pipes.standardOutput = sim::stream::Pipe{};
    sim::Result<sim::ChildProcess> started = sim::ChildProcess::spawn("/bin/true", {"true"}, pipes);
    for (int fd : fillers) ::close(fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error().message,
              "cannot start /bin/true: cannot make a pipe for its standard output: Too many open "
              "files");

    EXPECT_EQ(openDescriptors(), before);
}

}  // namespace

namespace {

// A write to a child that has ended fails, and never ends the writer with SIGPIPE, whatever
// the writer does with that signal: a test or a tool writing to an app that died must see the
// failure, not die itself. SIGPIPE stays at its default (ending the process) here, and one
// already pending before the write stays pending after it.
// Whether `pid` runs: a zombie waiting for a reaper ran its last already.
bool runs(pid_t pid) {
    if (::kill(pid, 0) != 0) return false;
    std::string stat = contentOf("/proc/" + std::to_string(pid) + "/stat");
    std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// A child in a session of its own that ends with its parent: a middle process starts it and
// is killed outright; the child, out of the middle's session, still goes with it.
TEST(ChildProcess, ASessionOfItsOwnStillEndsWithItsParent) {
    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    const pid_t middle = ::fork();
    ASSERT_GE(middle, 0);
    if (middle == 0) {
        sim::SpawnOptions tied;
        tied.newSession = true;
        tied.endsWithParent = true;
        sim::ChildProcess child = testing_support::required(
            sim::ChildProcess::spawn("/bin/sleep", {"sleep", "60"}, tied));
        const pid_t pid = child.pid();
        (void)!::write(report[1], &pid, sizeof pid);
        for (;;) ::pause();  // until killed; the child is never ended by this process itself
    }
    ::close(report[1]);
    pid_t child = 0;
    ASSERT_EQ(::read(report[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
    ::close(report[0]);
    EXPECT_EQ(::getsid(child), child) << "the child leads a session of its own";
    EXPECT_NE(::getsid(child), ::getsid(0));
    ASSERT_EQ(::kill(middle, SIGKILL), 0);
    ASSERT_EQ(::waitpid(middle, nullptr, 0), middle);
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (runs(child) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(runs(child)) << "pid " << child << " outlived the process that started it";
    if (runs(child)) ::kill(child, SIGKILL);
}

TEST(ChildProcess, WritingToAChildThatEndedFailsWithoutSigpipe) {
    struct sigaction saved {};
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    ASSERT_EQ(::sigaction(SIGPIPE, &byDefault, &saved), 0);

    sim::SpawnOptions withInput;
    withInput.standardInput = sim::stream::Pipe{};
    sim::ChildProcess child =
        testing_support::required(sim::ChildProcess::spawn("/bin/true", {"true"}, withInput));
    ASSERT_TRUE(child.waitFor(10s)) << "true ended";
    EXPECT_FALSE(child.write("to nobody\n"));
    EXPECT_EQ(errno, EPIPE);
    EXPECT_FALSE(child.write("again\n")) << "a second write fails the same way";

    sigset_t pending;
    ::sigemptyset(&pending);
    ASSERT_EQ(::sigpending(&pending), 0);
    EXPECT_EQ(::sigismember(&pending, SIGPIPE), 0) << "no SIGPIPE is left waiting";

    // One the thread already had pending (blocked) is not taken away by the write.
    sigset_t pipeOnly, previous;
    ::sigemptyset(&pipeOnly);
    ::sigaddset(&pipeOnly, SIGPIPE);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous), 0);
    ASSERT_EQ(::pthread_kill(::pthread_self(), SIGPIPE), 0);
    EXPECT_FALSE(child.write("once more\n"));
    ::sigemptyset(&pending);
    ::sigpending(&pending);
    EXPECT_EQ(::sigismember(&pending, SIGPIPE), 1) << "the earlier SIGPIPE still pending";
    const timespec now{};
    EXPECT_EQ(::sigtimedwait(&pipeOnly, nullptr, &now), SIGPIPE);
    ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, &previous, nullptr), 0);
    ::sigaction(SIGPIPE, &saved, nullptr);
}

}  // namespace
