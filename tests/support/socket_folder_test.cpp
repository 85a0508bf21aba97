#include "support/socket_folder.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/file_descriptor.h"
#include "support/open_beneath.h"
#include "tests/fixtures/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A folder whose path alone is longer than sun_path holds, as under a temporary device root.
struct DeepFolder {
    fs::path top;
    fs::path deep;
    DeepFolder() {
        std::string pattern = (fs::temp_directory_path() / "socket-folder-XXXXXX").string();
        top = ::mkdtemp(pattern.data());
        deep = top / beneathTop();
    }
    static std::string beneathTop() {
        return std::string(60, 'a') + "/" + std::string(60, 'b') + "/sockets";
    }
    ~DeepFolder() {
        std::error_code ignored;
        fs::remove_all(top, ignored);
    }
};

bool bindAndConnect(const support::SocketFolder& folder, const std::string& name) {
    support::FileDescriptor server(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address = folder.addressOf(name);
    if (::bind(server.get(), reinterpret_cast<const sockaddr*>(&address),
               support::socketAddressLength(address)) != 0 ||
        ::listen(server.get(), 1) != 0) {
        return false;
    }
    support::FileDescriptor client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    return ::connect(client.get(), reinterpret_cast<const sockaddr*>(&address),
                     support::socketAddressLength(address)) == 0;
}

TEST(SocketFolder, AddressesASocketWhosePathIsLongerThanAnAddressHolds) {
    DeepFolder folder;
    ASSERT_GT(folder.deep.string().size(), sizeof(sockaddr_un{}.sun_path));
    support::Result<support::SocketFolder> open =
        support::SocketFolder::openOrMake(folder.top, folder.beneathTop(), 0700);
    ASSERT_TRUE(open.ok());
    EXPECT_TRUE(bindAndConnect(*open, "echo"));
    EXPECT_TRUE(fs::exists(folder.deep / "echo"));
}

// The address names the socket through the open folder, and a name that would pass what
// sun_path holds is cut there, the text always ending with its NUL.
TEST(SocketFolder, AnAddressNamesTheFileThroughTheFolderAndIsCutWhereSunPathEnds) {
    const std::string longName(200, 'x');
    struct Case {
        int folder;
        std::string file;
        std::string expected;
    };
    const std::string cutLong = ("/proc/self/fd/2147483647/" + longName).substr(0, 107);
    const Case cases[] = {
        {7, "sock", "/proc/self/fd/7/sock"},
        {0, "", "/proc/self/fd/0/"},
        {123456, "4242-17", "/proc/self/fd/123456/4242-17"},
        {2147483647, longName, cutLong},
    };
    for (const Case& c : cases) {
        const sockaddr_un address = support::SocketFolder::addressIn(c.folder, c.file);
        EXPECT_EQ(address.sun_family, AF_UNIX);
        EXPECT_EQ(std::string(address.sun_path), c.expected) << c.folder << " " << c.file;
        EXPECT_EQ(address.sun_path[sizeof address.sun_path - 1], '\0');
        EXPECT_EQ(support::socketAddressLength(address),
                  offsetof(sockaddr_un, sun_path) + c.expected.size() + 1);
    }
}

TEST(SocketFolder, MakesTheFolderWithItsModeAndOpensOnlyWhatExists) {
    DeepFolder folder;
    EXPECT_FALSE(support::SocketFolder::open(folder.top, folder.beneathTop()).ok())
        << "open makes nothing";
    EXPECT_FALSE(fs::exists(folder.deep.parent_path()));
    ASSERT_TRUE(support::SocketFolder::openOrMake(folder.top, folder.beneathTop(), 0700).ok());
    struct stat made {};
    ASSERT_EQ(::stat(folder.deep.c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 0777, 0700u);
    // An existing folder keeps the mode it has.
    ASSERT_EQ(::chmod(folder.deep.c_str(), 0750), 0);
    ASSERT_TRUE(support::SocketFolder::openOrMake(folder.top, folder.beneathTop(), 0700).ok());
    ASSERT_EQ(::stat(folder.deep.c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 0777, 0750u);
    EXPECT_TRUE(support::SocketFolder::open(folder.top, folder.beneathTop()).ok());
}

// Something other than a folder put at the socket folder's place or on the way to it: open
// and openOrMake refuse it, naming the path, make nothing at the place a link leads to, and
// absentBeneath tells the refusal from a folder that is simply not there yet.
TEST(SocketFolder, ALinkOrAFileInTheWayIsRefusedNamingItsPath) {
    struct Case {
        const char* what;
        const char* at;  // beneath the top: "a/b" is on the way, "a/b/sockets" the place
        std::function<void(const fs::path& at, const fs::path& outside)> lay;
        const char* said;
    };
    const auto linkOut = [](const fs::path& at, const fs::path& outside) {
        fs::create_directories(outside);
        fs::create_symlink(outside, at);
    };
    const Case cases[] = {
        {"a link out at the place", "a/b/sockets", linkOut, "is a link"},
        {"a link out on the way", "a/b", linkOut, "is a link or passes through one"},
        {"a link to a folder inside", "a/b/sockets",
         [](const fs::path& at, const fs::path&) {
             fs::create_directories(at.parent_path() / "real");
             fs::create_symlink("real", at);
         },
         "is a link"},
        {"a regular file at the place", "a/b/sockets",
         [](const fs::path& at, const fs::path&) { std::ofstream(at) << "x"; },
         "is a file, not a folder"},
        {"a FIFO at the place", "a/b/sockets",
         [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
         "is a FIFO, not a folder"},
        {"a FIFO on the way", "a",
         [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
         "is a FIFO, not a folder"},
    };
    for (const Case& c : cases) {
        testing_support::TempFolder top("socket-folder");
        testing_support::TempFolder outside("socket-folder-outside");
        const fs::path at = top / c.at;
        fs::create_directories(at.parent_path());
        c.lay(at, outside / "elsewhere");
        const bool absent = support::absentBeneath(top.path(), "a/b/sockets");
        EXPECT_FALSE(absent) << c.what;
        for (int make = 0; make < 2; ++make) {
            support::Result<support::SocketFolder> open =
                make ? support::SocketFolder::openOrMake(top.path(), "a/b/sockets", 0700)
                     : support::SocketFolder::open(top.path(), "a/b/sockets");
            ASSERT_FALSE(open.ok()) << c.what;
            const std::string& why = open.error().message;
            EXPECT_THAT(why, ::testing::HasSubstr((top / c.at).string() + ": " + c.said)) << c.what;
        }
        EXPECT_FALSE(fs::exists(outside / "elsewhere" / "sockets")) << c.what;
        EXPECT_FALSE(fs::exists(outside / "elsewhere" / "b")) << c.what;
        EXPECT_FALSE(fs::exists(top / "a/b/real/sockets")) << c.what;
    }
    testing_support::TempFolder empty("socket-folder");
    EXPECT_TRUE(support::absentBeneath(empty.path(), "a/b/sockets"));
    fs::create_directories(empty / "a/b");
    EXPECT_TRUE(support::absentBeneath(empty.path(), "a/b/sockets"));
    fs::create_directories(empty / "a/b/sockets");
    EXPECT_FALSE(support::absentBeneath(empty.path(), "a/b/sockets")) << "it is there";
}

// Whether the base is a real folder or reached through a link (the caller's choice, as a root
// given on the command line may be), what lies beneath it is judged the same: a folder or a
// regular file opens, a link on the way or at the place is refused naming its path, and a FIFO
// where a regular file should be is refused without waiting for a writer.
TEST(SocketFolder, WhatLiesBeneathIsJudgedTheSameWhetherOrNotTheBaseIsALink) {
    testing_support::TempFolder top("socket-folder");
    testing_support::TempFolder outside("socket-folder-outside");
    fs::create_directories(top / "a/b/sockets");
    std::ofstream(top / "a/b/settings") << "x";
    ASSERT_EQ(::mkfifo((top / "a/b/fifo").c_str(), 0600), 0);
    fs::create_directories(outside / "elsewhere/sockets");
    fs::create_symlink(outside / "elsewhere", top / "a/out");
    const fs::path linkToTop = outside / "top";
    fs::create_directory_symlink(top.path(), linkToTop);

    struct Case {
        const char* relative;
        bool folder;
        const char* said;  // none: it opens
    };
    const Case cases[] = {
        {"a/b/sockets", true, nullptr},
        {"a/b/settings", false, nullptr},
        {"a/out/sockets", true, "a/out: is a link or passes through one"},
        {"a/out", true, "a/out: is a link"},
        {"a/b/fifo", false, "a/b/fifo: is a FIFO, not a regular file"},
        {"a/b/settings", true, "a/b/settings: is a file, not a folder"},
        {"a/../a/b/sockets", true, "climbs out with \"..\""},
    };
    for (const fs::path& base : {top.path(), linkToTop}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(base.string() + " / " + c.relative);
            auto opened = support::openBeneath(base, c.relative, {.folder = c.folder});
            if (!c.said) {
                ASSERT_TRUE(opened.ok()) << opened.error().message;
                struct stat reached {
                }, expected{};
                ASSERT_EQ(::fstat(opened->get(), &reached), 0);
                ASSERT_EQ(::stat((top / c.relative).c_str(), &expected), 0);
                EXPECT_EQ(reached.st_ino, expected.st_ino);
                continue;
            }
            ASSERT_FALSE(opened.ok());
            EXPECT_THAT(opened.error().message, ::testing::HasSubstr(c.said));
            EXPECT_THAT(opened.error().message, ::testing::HasSubstr(base.string()));
        }
    }
}

}  // namespace
