/*
 * Checks support::writeFileAtomically in a real temporary folder: the bytes go to a hidden file
 * beside the target, which is then renamed over it. Most tests pass a ScriptedFileCalls, which
 * records the calls, hands them to the kernel and can fail chosen ones, so both the order of calls
 * and what is left on disk can be compared. Positions in that record matter: a flushed write
 * renames at index 4, an unflushed one at index 3.
 */
#include "support/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fixtures/temp_folder.h"
#include "tests/support/scripted_file_calls.h"

namespace {

namespace fs = std::filesystem;
using support::WriteFailure;
using support::testing::ScriptedFileCalls;

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Iteration skips "." and ".." but includes other names that begin with a dot, so a leftover
// hidden temporary file would show. The order is unspecified.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

support::AtomicWriteOptions flushed(bool flush) {
    support::AtomicWriteOptions options;
    options.flush = flush;
    return options;
}

class AtomicWrite : public ::testing::Test {
  protected:
    testing_support::TempFolder folder{"duskveil-atomic"};
    fs::path target = folder / "settings.plist";
    const std::string oldBytes = "the old content\n";
    // 100016 bytes, far longer than the old content, so a partly written target matches neither
    // string and capped writes need many rounds.
    const std::string newBytes = std::string(100000, 'n') + "the new content\n";

    void SetUp() override { std::ofstream(target, std::ios::binary) << oldBytes; }
};

TEST_F(AtomicWrite, WritesThroughATemporaryFileInTheTargetsFolderInOrder) {
    struct Case {
        bool flush;
        std::vector<std::string> kinds;
    };
    // With a flush, the file is synced before the rename, so the new name does not point at
    // unsynced data, and the folder is synced afterwards, so that the rename itself lasts.
    const Case cases[] = {
        {true, {"open", "write", "fsync", "close", "rename", "open", "fsync", "close"}},
        {false, {"open", "write", "close", "rename"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flush ? "flushed" : "not flushed");
        ScriptedFileCalls calls;
        EXPECT_TRUE(support::writeFileAtomically(target, newBytes, flushed(c.flush), calls).ok());
        EXPECT_EQ(contentOf(target), newBytes);
        const auto made = calls.calls();
        std::vector<std::string> kinds;
        for (const auto& call : made) kinds.push_back(call.kind);
        ASSERT_EQ(kinds, c.kinds);

        const fs::path temporary = made[0].path;
        EXPECT_EQ(temporary.parent_path(), folder.path()) << "beside the target: one file system";
        EXPECT_NE(temporary, target);
        EXPECT_EQ(temporary.filename().string().front(), '.') << "hidden from a folder listing";
        const int required = O_CREAT | O_EXCL | O_NOFOLLOW;
        EXPECT_EQ(made[0].flags & required, required) << "never an existing file or a link";
        // Covers what lies between the open and the rename: indexes 1 to 3 with a flush, 1 and 2
        // without.
        for (std::size_t i = 1; i < 4 && made[i].kind != "rename"; ++i)
            EXPECT_EQ(made[i].path, temporary.string()) << made[i].kind << " of the temporary file";
        const auto& rename = made[c.flush ? 4 : 3];
        EXPECT_EQ(rename.path, temporary.string());
        EXPECT_EQ(rename.to, target.string());
        if (c.flush) {
            EXPECT_EQ(made[5].path, folder.path().string()) << "the folder is flushed after";
            EXPECT_EQ(made[6].path, folder.path().string());
        }
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"settings.plist"});
    }
}

// Every call of a write, failed in turn: the target is always whole (old or new), a failure is
// reported exactly when the write did not complete, and no temporary file is ever left.
TEST_F(AtomicWrite, AFailureAtAnyCallLeavesTheOldOrTheNewFileAndNoTemporaryFile) {
    for (bool flush : {true, false}) {
        ScriptedFileCalls dryRun;
        ASSERT_TRUE(support::writeFileAtomically(target, newBytes, flushed(flush), dryRun).ok());
        const auto sequence = dryRun.calls();
        for (std::size_t failing = 0; failing < sequence.size(); ++failing) {
            const std::string& kind = sequence[failing].kind;
            SCOPED_TRACE((flush ? "flushed, failing call " : "not flushed, failing call ") +
                         std::to_string(failing) + " (" + kind + ")");
            // Puts the old content back, since the dry run and any round that got past the rename
            // leave the new content in place.
            std::ofstream(target, std::ios::binary | std::ios::trunc) << oldBytes;
            ScriptedFileCalls calls;
            // Matches one index only, so any cleanup after the failed call still reaches the
            // kernel.
            calls.failCallAt = failing;
            calls.failWith = ENOSPC;
            support::AtomicWrite written =
                support::writeFileAtomically(target, newBytes, flushed(flush), calls);

            const std::string now = contentOf(target);
            EXPECT_TRUE(now == oldBytes || now == newBytes) << "a part of a file";
            EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"settings.plist"})
                << "a temporary file was left";
            // Failing the rename itself leaves the old file, hence the strict comparison. With a
            // flush, failing index 5 or 6 (opening or syncing the folder) leaves the new content
            // yet is still an error. Without one, no index lies past the rename, so the old
            // content stays.
            const bool renamed = failing > (flush ? 4u : 3u);
            EXPECT_EQ(now, renamed ? newBytes : oldBytes);
            const bool closingTheFolder = flush && failing == sequence.size() - 1;
            if (closingTheFolder) {
                EXPECT_TRUE(written.ok()) << "the folder was flushed: its close changes nothing";
            } else {
                ASSERT_FALSE(written.ok()) << "a failed " << kind << " reported as success";
                EXPECT_EQ(written.error().error, ENOSPC);
                EXPECT_NE(written.error().message.find("No space left"), std::string::npos)
                    << written.error().message;
            }
        }
    }
}

TEST_F(AtomicWrite, ShortWritesAndInterruptedCallsStillWriteEveryByte) {
    ScriptedFileCalls calls;
    calls.largestWrite = 4093;
    int interrupted = 0;
    calls.failWith = EINTR;
    // Attempts 0, 3, 6 and so on fail with EINTR and the others pass. At 4093 bytes a write,
    // 100016 bytes need at least 25 successful writes, so retries are mixed with advances through
    // the buffer.
    calls.failWhen = [&](const ScriptedFileCalls::Call& call) {
        return call.kind == "write" && interrupted++ % 3 == 0;
    };
    EXPECT_TRUE(support::writeFileAtomically(target, newBytes, {}, calls).ok());
    EXPECT_EQ(contentOf(target), newBytes);
}

TEST_F(AtomicWrite, ATakenTemporaryNameIsNeverOpenedAgainButAnotherIsTried) {
    ScriptedFileCalls calls;
    calls.failWith = EEXIST;
    int opens = 0;
    // The count grows only on opens, because && stops early for other kinds. The third open
    // passes, and so does the later one of the folder.
    calls.failWhen = [&](const ScriptedFileCalls::Call& call) {
        return call.kind == "open" && ++opens <= 2;  // as if two planted files held those names
    };
    EXPECT_TRUE(support::writeFileAtomically(target, newBytes, {}, calls).ok());
    EXPECT_EQ(contentOf(target), newBytes);
    const auto made = calls.calls();
    ASSERT_GE(made.size(), 3u);
    EXPECT_NE(made[0].path, made[1].path);
    EXPECT_NE(made[1].path, made[2].path);
    EXPECT_EQ(made[2].kind, "open");
    EXPECT_FALSE(made[2].failed);
}

// The names must differ between processes forked from one parent, or each child walks the names
// that its killed siblings left behind until it finds none free.
TEST_F(AtomicWrite, ForkedProcessesPickDifferentTemporaryNames) {
    // Runs before the fork, so that any naming state kept in the process is already set up and
    // both children inherit it, the case in which they could pick equal names.
    ASSERT_TRUE(support::writeFileAtomically(target, newBytes).ok());  // whatever the parent keeps
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < 2; ++i) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ScriptedFileCalls calls;
            bool written =
                support::writeFileAtomically(folder / ("child" + std::to_string(i)), "x", {}, calls)
                    .ok();
            std::string name = fs::path(calls.calls().at(0).path).filename().string();
            // Searching from 1 skips the leading dot, so ".child0.abc" would become ".abc". The
            // target names differ between the children and, left in place, would make any two
            // names look different.
            name.erase(0, name.find(".", 1));  // the part after the target's name
            // Pads or cuts to 32 bytes, so the parent can split what it reads by position; writes
            // this small are atomic on a pipe. The child then leaves by _exit, so it runs neither
            // the remaining tests nor the exit handlers.
            name.resize(32, ' ');
            ::_exit(written && ::write(report[1], name.data(), name.size()) == 32 ? 0 : 1);
        }
        children.push_back(pid);
    }
    ::close(report[1]);
    // Both children have ended before the read, so all 64 bytes are waiting in the pipe and one
    // read can take them. Either child's name may come first.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    char names[64];
    ASSERT_EQ(::read(report[0], names, sizeof names), 64);
    ::close(report[0]);
    EXPECT_NE(std::string(names, 32), std::string(names + 32, 32));
}

TEST_F(AtomicWrite, ALinkPlantedInTheFolderIsNeverFollowed) {
    // Every name a temporary file could take is a link to a file outside: none is written.
    const fs::path outside = folder / "outside";
    std::ofstream(outside) << "keep";
    ScriptedFileCalls calls;
    // Used for its side effect: it runs before the open reaches the kernel, so the link is already
    // there, and returning false lets the open go on and meet it. ScriptedFileCalls holds its lock
    // meanwhile, so the predicate must not call `calls.calls()`.
    calls.failWhen = [&](const ScriptedFileCalls::Call& call) {
        if (call.kind == "open" && (call.flags & O_CREAT)) {
            std::error_code ignored;
            fs::create_symlink(outside, call.path, ignored);
        }
        return false;
    };
    EXPECT_FALSE(support::writeFileAtomically(target, newBytes, {}, calls).ok());
    EXPECT_EQ(contentOf(outside), "keep");
    EXPECT_EQ(contentOf(target), oldBytes);
}

TEST_F(AtomicWrite, ATargetThatIsNoRegularFileIsRefusedAndLeftAsItWas) {
    const fs::path fifo = folder / "fifo", subfolder = folder / "subfolder";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(subfolder);
    fs::create_symlink("/dev/null", folder / "device-link");
    fs::create_symlink(fifo, folder / "fifo-link");
    fs::create_symlink(target, folder / "file-link");
    fs::create_symlink(folder / "nothing", folder / "dangling-link");
    // Refusal depends on what the path leads to, while `before` describes the path itself:
    // "fifo-link" is refused for its FIFO, but "file-link" and "dangling-link" are replaced by a
    // regular file.
    const struct {
        const char* name;
        bool refused;
        fs::file_type before;  // of the path itself, not followed
    } cases[] = {
        {"fifo", true, fs::file_type::fifo},
        {"subfolder", true, fs::file_type::directory},
        {"device-link", true, fs::file_type::symlink},
        {"fifo-link", true, fs::file_type::symlink},
        {"subfolder/", true, fs::file_type::directory},
        {"file-link", false, fs::file_type::symlink},
        {"dangling-link", false, fs::file_type::symlink},
        {"new-file", false, fs::file_type::not_found},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder / c.name;
        ASSERT_EQ(fs::symlink_status(path).type(), c.before);
        ScriptedFileCalls calls;
        support::AtomicWrite written = support::writeFileAtomically(path, "bytes", {}, calls);
        EXPECT_EQ(!written.ok(), c.refused);
        if (c.refused) {
            EXPECT_EQ(written.error().step, WriteFailure::Step::Target);
            EXPECT_TRUE(calls.calls().empty()) << "refused before anything was made";
            EXPECT_EQ(fs::symlink_status(path).type(), c.before);
            EXPECT_NE(written.error().message.find("not a regular file"), std::string::npos)
                << written.error().message;
        } else {
            EXPECT_EQ(contentOf(path), "bytes");
            EXPECT_EQ(fs::symlink_status(path).type(), fs::file_type::regular);
        }
    }
    EXPECT_EQ(contentOf(target), oldBytes) << "a link is replaced, not written through";
}

TEST_F(AtomicWrite, ANewFileTakesTheGivenPermissionsNarrowedByTheUmask) {
    // The umask belongs to the whole process, so it is put back before an ASSERT can end the test.
    // 0666 without the bits of 022 gives 0644.
    const mode_t previous = ::umask(022);
    support::AtomicWriteOptions options;
    options.mode = 0666;
    EXPECT_TRUE(support::writeFileAtomically(folder / "picture.png", "png", options).ok());
    ::umask(previous);
    struct stat info {};
    ASSERT_EQ(::stat((folder / "picture.png").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(AtomicWrite, ARelativeTargetIsWrittenInTheWorkingFolder) {
    const fs::path previous = fs::current_path();
    fs::current_path(folder.path());
    ScriptedFileCalls calls;
    support::AtomicWrite written = support::writeFileAtomically("relative.txt", "here", {}, calls);
    // Restored before the checks, since the whole process shares the working folder.
    fs::current_path(previous);
    EXPECT_TRUE(written.ok()) << written.error().message;
    EXPECT_EQ(contentOf(folder / "relative.txt"), "here");
    // Index 5 opens the folder after the rename at 4, so the default options do flush. The target
    // has no folder part, hence ".".
    EXPECT_EQ(calls.calls().at(5).path, ".") << "the working folder is flushed";
}

}  // namespace
