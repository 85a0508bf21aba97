/*
 * Starts the killall program installed in a temporary device root and checks which processes it
 * signals, using forked children that enter themselves in a root's process table. Each child
 * reports over a pipe once its record exists, so a test can run killall as soon as the child
 * object is built, then compare the exit status, the error text and the signal that ended the
 * child. Status 0 stands for every name matched, 1 for a name without a process and 2 for bad use.
 * The later tests call the process table functions and the signal parser directly, with this test
 * process as the owner of some records.
 */
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sim/device/child_process.h"
#include "sim/device/killall/signal_names.h"
#include "sim/device/process_table.h"
#include "tests/fixtures/required.h"
#include "tests/fixtures/temp_folder.h"
#include "tests/sim/temp_root.h"

namespace {

namespace fs = std::filesystem;
using sim::testing::TempRoot;

// A child that records itself under a name in a root's process table, then waits to be killed.
class RecordedChild {
  public:
    // Returns once the child has its record in the table, and throws if it could not make one.
    // Without that wait, a killall run right afterwards might look before the record is there.
    RecordedChild(const fs::path& runFolder, const std::string& name) {
        int ready[2];
        if (::pipe(ready) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            // Made after the fork, so the record is that of the child's pid. The loop below never
            // ends, which keeps the record object alive until a signal ends the process; no
            // destructor runs then, so the file stays behind.
            auto record = sim::ProcessRecord::create(runFolder, name);
            char ok = record ? 1 : 0;
            (void)!::write(ready[1], &ok, 1);
            // pause returns after a handled signal, hence the loop. The child must never leave it,
            // or it would go on to run the test's own code.
            for (;;) ::pause();
        }
        ::close(ready[1]);
        // Stays 0 if the child dies before writing. The parent has closed its own writing end by
        // now, so the read then sees the end of the pipe instead of waiting forever.
        char ok = 0;
        (void)!::read(ready[0], &ok, 1);
        ::close(ready[0]);
        if (!ok) throw std::runtime_error("the child could not record itself");
    }
    // Ends a child the test left running and collects it, so that it does not remain as a zombie.
    // Once reaped, the pid may belong to another process and must not be signalled.
    ~RecordedChild() {
        if (!reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    // The signal that ended the child, waiting for it; 0 when it is still running after 5 s.
    int endingSignal() {
        // 500 tries, 10 ms apart, make up the 5 s.
        for (int i = 0; i < 500; ++i) {
            int status = 0;
            // With WNOHANG, waitpid answers 0 while the child still runs, and its pid once it has
            // ended and been collected.
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                // -1 stands for a child that exited by itself, so that it matches neither a signal
                // number nor the 0 of a timeout.
                return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }
    bool running() const { return ::kill(pid_, 0) == 0 && !reaped_; }

  private:
    pid_t pid_ = -1;
    // Set once endingSignal has collected the child. From then on pid_ is no longer the child's.
    bool reaped_ = false;
};

// What a killall run left: its exit code, or -1 if it was ended by a signal or did not finish in
// time, and all it wrote to standard error.
struct Outcome {
    int status;
    std::string errors;
};

// Runs a root's installed killall with the given arguments and an empty environment, as
// respring starts it.
Outcome runKillall(const fs::path& program, const std::vector<std::string>& args) {
    // Holds the file that takes standard error, and must last until that file has been read below.
    testing_support::TempFolder folder("killall-errors");
    sim::SpawnOptions options;
    options.environment = std::vector<std::string>{};
    options.standardError = sim::stream::File{folder / "errors"};
    // The first argument is the plain program name; the path to run is handed to spawn separately.
    std::vector<std::string> argv{"killall"};
    argv.insert(argv.end(), args.begin(), args.end());
    sim::ChildProcess killall =
        testing_support::required(sim::ChildProcess::spawn(program, argv, options));
    // Bounded: a killall that hangs (on a FIFO planted in the table, say) fails the test.
    std::optional<sim::ExitStatus> end = killall.waitFor(std::chrono::seconds(10));
    // Read after the wait, so a killall that ended has written everything.
    std::ifstream in(folder / "errors");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // -1 is none of the codes the tests expect, so a crash or a timeout cannot pass for a result.
    return {end && end->signal == 0 ? end->code : -1, text};
}

// One process differs from the target in its root alone and one in its name alone, so each half of
// the match is tested by itself.
TEST(DeviceKillall, SignalsOnlyTheProcessesOfItsOwnRoot) {
    TempRoot mine;
    TempRoot other;
    RecordedChild ours(mine.runFolder(), "backboardd");
    RecordedChild theirs(other.runFolder(), "backboardd");
    RecordedChild bystander(mine.runFolder(), "Maps");

    Outcome first = runKillall(mine.host("/usr/bin/killall"), {"-9", "backboardd"});
    EXPECT_EQ(first.status, 0) << first.errors;
    // Also reaps the child. The second run below depends on that: the pid is gone by then, and
    // killall has to report that no process was found.
    EXPECT_EQ(ours.endingSignal(), SIGKILL);
    EXPECT_TRUE(theirs.running()) << "another root's process of the same name is left alone";
    EXPECT_TRUE(bystander.running()) << "a process of another name is left alone";

    Outcome again = runKillall(mine.host("/usr/bin/killall"), {"-9", "backboardd"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.errors, "backboardd: no process found\n");
}

// A record matches only a process of the root whose table holds it, and only a regular file
// reached without a link is a record.
TEST(DeviceKillall, RecordsOfAnotherRootOrOfAnotherKindMatchNothing) {
    // prepare runs after the child has recorded itself in root a, and returns a reference to a or
    // b, both of which outlive its use.
    struct Case {
        const char* what;
        // Shapes the tables; answers the root whose killall runs.
        std::function<const TempRoot&(const TempRoot& a, const TempRoot& b, pid_t child)> prepare;
        bool killsTheChild;
    };
    const auto folderOf = [](const TempRoot& root) {
        return sim::processTableFolder(root.runFolder()) / "backboardd";
    };
    const Case cases[] = {
        {"a copy of the running root",
         [](const TempRoot& a, const TempRoot& b, pid_t) -> const TempRoot& {
             // As a user copies a device: every file, the records of the running one too.
             const std::string copy = "cp -a " + a.path().string() + "/. " + b.path().string();
             // The trailing "/." copies the contents of a into the existing b. The copied record
             // still names a live pid, so a check that the process exists would not be enough to
             // turn it down.
             EXPECT_EQ(std::system(copy.c_str()), 0);
             return b;
         },
         false},
        {"a link in place of the name's folder",
         [&](const TempRoot& a, const TempRoot& b, pid_t) -> const TempRoot& {
             // Only the parent is made, which leaves the name's own place free for the link.
             fs::create_directories(folderOf(b).parent_path());
             fs::create_directory_symlink(folderOf(a), folderOf(b));
             return b;
         },
         false},
        {"a link as a record",
         [&](const TempRoot& a, const TempRoot& b, pid_t child) -> const TempRoot& {
             fs::create_directories(folderOf(b));
             // The link bears the child's pid, as a real record would, so nothing but its being a
             // link tells it apart.
             fs::create_symlink(folderOf(a) / std::to_string(child),
                                folderOf(b) / std::to_string(child));
             return b;
         },
         false},
        {"a FIFO among the records",
         [&](const TempRoot& a, const TempRoot&, pid_t) -> const TempRoot& {
             // Named after this test's own pid, a process that is alive, so the name gives killall
             // no reason to pass over it. Opening a FIFO to read would wait for a writer; killall
             // has to skip it and still find the child's record.
             const fs::path fifo = folderOf(a) / std::to_string(::getpid());
             EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
             return a;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempRoot a;
        TempRoot b;
        RecordedChild child(a.runFolder(), "backboardd");
        // The child always belongs to a; killall runs from whichever root the case returns.
        const TempRoot& runs = c.prepare(a, b, child.pid());
        Outcome outcome = runKillall(runs.host("/usr/bin/killall"), {"-9", "backboardd"});
        if (c.killsTheChild) {
            EXPECT_EQ(outcome.status, 0) << outcome.errors;
            EXPECT_EQ(child.endingSignal(), SIGKILL);
        } else {
            EXPECT_EQ(outcome.status, 1) << outcome.errors;
            EXPECT_EQ(outcome.errors, "backboardd: no process found\n");
            EXPECT_TRUE(child.running()) << "the process of the other root is left alone";
            // A killall that followed the link could take the record for a stale one and delete it
            // in the other root.
            EXPECT_TRUE(fs::exists(folderOf(a) / std::to_string(child.pid())))
                << "and so is its record";
        }
    }
}

// Without a signal option, TERM is sent. The name that matches is signalled even though the other
// finds nothing, and that one miss makes the status 1.
TEST(DeviceKillall, DefaultsToTermAndNeedsEveryNameToMatch) {
    TempRoot root;
    RecordedChild maps(root.runFolder(), "Maps");
    Outcome outcome = runKillall(root.host("/usr/bin/killall"), {"Maps", "Photos"});
    EXPECT_EQ(outcome.status, 1) << "Photos found none";
    EXPECT_EQ(outcome.errors, "Photos: no process found\n");
    EXPECT_EQ(maps.endingSignal(), SIGTERM);
}

TEST(DeviceKillall, RefusesBadUseAndRunningOutsideADeviceRoot) {
    TempRoot root;
    fs::path installed = root.host("/usr/bin/killall");
    // Three kinds of bad use: no arguments, a signal without a name, and an unknown signal. All
    // give 2, apart from the 1 of a name not found.
    EXPECT_EQ(runKillall(installed, {}).status, 2);
    EXPECT_EQ(runKillall(installed, {"-9"}).status, 2);
    EXPECT_EQ(runKillall(installed, {"-BOGUS", "Maps"}).status, 2);

    // Inside the root's folder but not at usr/bin. The copied program is the same, so its place
    // alone is the reason for the refusal.
    fs::path loose = root.path() / "elsewhere" / "killall";
    fs::create_directories(loose.parent_path());
    fs::copy_file(installed, loose);
    Outcome outcome = runKillall(loose, {"-9", "backboardd"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.errors.find("not installed in a device root"), std::string::npos);
}

TEST(ProcessTable, StaleRecordsAreIgnoredAndRemoved) {
    TempRoot root;
    fs::path folder = sim::processTableFolder(root.runFolder()) / "Maps";
    fs::create_directories(folder);
    // This process's pid with another start time: the pid was reused since the record was made.
    std::ofstream(folder / std::to_string(::getpid())) << "1\n";
    // A pid that runs no process (pids wrap far below this).
    std::ofstream(folder / "2000000000") << "1\n";
    std::ofstream(folder / "not-a-pid") << "1\n";
    RecordedChild live(root.runFolder(), "Maps");

    // The search itself does the cleaning: the two stale records are gone once it returns.
    EXPECT_EQ(sim::findProcesses(root.runFolder(), "Maps"), std::vector<pid_t>{live.pid()});
    EXPECT_FALSE(fs::exists(folder / std::to_string(::getpid())));
    EXPECT_FALSE(fs::exists(folder / "2000000000"));
    EXPECT_EQ(sim::runningProcessNames(root.runFolder()), std::vector<std::string>{"Maps"});
}

TEST(ProcessTable, ARecordLastsAsLongAsItsOwner) {
    TempRoot root;
    {
        auto record = sim::ProcessRecord::create(root.runFolder(), "Settings");
        ASSERT_TRUE(record);
        EXPECT_EQ(sim::findProcesses(root.runFolder(), "Settings"), std::vector<pid_t>{::getpid()});
        // Ownership goes to the new object. The one moved from must not remove the file when it is
        // destroyed.
        auto moved = std::move(*record);
        EXPECT_TRUE(fs::exists(moved.path()));
    }
    // This process is still running, so the empty answer comes from the record being removed at
    // the end of the block.
    EXPECT_TRUE(sim::findProcesses(root.runFolder(), "Settings").empty());
    // Names that would not be one folder of their own in the table: an empty name or "." is the
    // table itself, ".." its parent, and "a/b" lies a level deeper.
    for (const char* bad : {"", ".", "..", "a/b"}) {
        EXPECT_FALSE(sim::ProcessRecord::create(root.runFolder(), bad)) << bad;
    }
}

// A link or a file where the table's folders belong: no record is written through it (the
// reason names the path), none is read or removed through it, and nothing is made outside.
TEST(ProcessTable, AFolderOfTheTableThatIsNoFolderOfTheDeviceIsRefused) {
    struct Case {
        const char* what;
        const char* at;  // beneath the run folder
        bool link;       // a link out of the root, else a file
        const char* said;
    };
    const Case cases[] = {
        {"the table a link out", "processes", true, "is a link"},
        {"the name's folder a link out", "processes/Maps", true, "is a link"},
        {"the table a file", "processes", false, "is a file, not a folder"},
    };
    for (const Case& c : cases) {
        TempRoot root;
        testing_support::TempFolder outside("duskveil-outside");
        const fs::path at = root.runFolder() / c.at;
        // Clears whatever the root already has at that path, so that the link or file can take its
        // place.
        fs::remove_all(at);
        fs::create_directories(at.parent_path());
        // Where the link leads, a record of this process as the table would hold it.
        const fs::path planted =
            outside / (c.at == std::string("processes") ? "Maps" : "") / std::to_string(::getpid());
        // The record sits where following the link would find it: at Maps/<pid> when the whole
        // table is the link, and directly at <pid> when the link replaces the Maps folder.
        fs::create_directories(planted.parent_path());
        std::ofstream(planted) << "1 1 1\n";
        if (c.link) {
            fs::create_symlink(outside.path(), at);
        } else {
            std::ofstream(at) << "x";
        }
        sim::Result<sim::ProcessRecord> made = sim::ProcessRecord::create(root.runFolder(), "Maps");
        EXPECT_FALSE(made) << c.what;
        const std::string why = made ? "" : made.error().message;
        // The message must name the exact part of the path that is wrong, followed by the reason.
        EXPECT_NE(why.find(at.string() + ": " + c.said), std::string::npos)
            << c.what << ": " << why;
        EXPECT_TRUE(sim::findProcesses(root.runFolder(), "Maps").empty()) << c.what;
        EXPECT_FALSE(sim::removeRecord(root.runFolder(), "Maps", ::getpid())) << c.what;
        EXPECT_TRUE(fs::exists(planted)) << c.what << ": a file outside was removed";
        std::size_t outsideEntries = 0;
        for (auto it = fs::recursive_directory_iterator(outside.path());
             it != fs::recursive_directory_iterator(); ++it)
            ++outsideEntries;
        // Just what was planted: the Maps folder and the record make 2, the record alone 1. One
        // more would mean that create wrote through the link.
        EXPECT_EQ(outsideEntries, c.at == std::string("processes") ? 2u : 1u)
            << c.what << ": something was made outside the root";
    }
    // In a table of the device's own, the same calls do their work.
    TempRoot root;
    auto record = sim::ProcessRecord::create(root.runFolder(), "Maps");
    ASSERT_TRUE(record);
    EXPECT_EQ(sim::findProcesses(root.runFolder(), "Maps"), std::vector<pid_t>{::getpid()});
    // The process lives on and its record object still exists, yet the search below finds nothing:
    // the file alone decides.
    EXPECT_TRUE(sim::removeRecord(root.runFolder(), "Maps", ::getpid()));
    EXPECT_TRUE(sim::findProcesses(root.runFolder(), "Maps").empty());
}

// Names are accepted with or without SIG, in capitals only. A number must fill the whole text, so
// "9x" is refused, and "-9" shows that the dash has to be taken off before the call. "0" is
// accepted: kill uses it to test whether a process exists.
TEST(SignalNames, NumbersAndNames) {
    struct Case {
        const char* text;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"9", SIGKILL},         {"KILL", SIGKILL},     {"SIGKILL", SIGKILL},
        {"TERM", SIGTERM},      {"HUP", SIGHUP},       {"0", 0},
        {"kill", std::nullopt}, {"", std::nullopt},    {"9x", std::nullopt},
        {"999", std::nullopt},  {"SIG", std::nullopt}, {"-9", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(sim::parseSignal(c.text), c.expected) << c.text;
}

}  // namespace
