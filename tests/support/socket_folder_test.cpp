#include "support/socket_folder.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/file_descriptor.h"

namespace {

namespace fs = std::filesystem;

// A folder whose path alone is longer than sun_path holds, as under a temporary device root.
struct DeepFolder {
    fs::path top;
    fs::path deep;
    DeepFolder() {
        std::string pattern = (fs::temp_directory_path() / "socket-folder-XXXXXX").string();
        top = ::mkdtemp(pattern.data());
        deep = top / std::string(60, 'a') / std::string(60, 'b') / "sockets";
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
    std::optional<support::SocketFolder> open =
        support::SocketFolder::openOrMake(folder.deep, 0700);
    ASSERT_TRUE(open);
    EXPECT_TRUE(bindAndConnect(*open, "echo"));
    EXPECT_TRUE(fs::exists(folder.deep / "echo"));
}

TEST(SocketFolder, MakesTheFolderWithItsModeAndOpensOnlyWhatExists) {
    DeepFolder folder;
    EXPECT_FALSE(support::SocketFolder::open(folder.deep)) << "open makes nothing";
    ASSERT_TRUE(support::SocketFolder::openOrMake(folder.deep, 0700));
    struct stat made {};
    ASSERT_EQ(::stat(folder.deep.c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 0777, 0700u);
    // An existing folder keeps the mode it has.
    ASSERT_EQ(::chmod(folder.deep.c_str(), 0750), 0);
    ASSERT_TRUE(support::SocketFolder::openOrMake(folder.deep, 0700));
    ASSERT_EQ(::stat(folder.deep.c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 0777, 0750u);
    EXPECT_TRUE(support::SocketFolder::open(folder.deep));
}

}  // namespace
