#include "support/read_file.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class ReadWholeFile : public ::testing::Test {
  protected:
    fs::path folder = fs::temp_directory_path() / ("read_file_test." + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(folder); }
    void TearDown() override { fs::remove_all(folder); }
};

TEST_F(ReadWholeFile, ReadsEveryByteOfAFileLargerThanOneRead) {
    std::string content;
    for (int i = 0; i < 10'000; ++i) content += static_cast<char>('a' + i % 26);
    content += '\0';
    content += "after a zero byte";
    std::ofstream(folder / "file", std::ios::binary) << content;
    EXPECT_EQ(support::readWholeFile(folder / "file"), content);
}

TEST_F(ReadWholeFile, StopsAtItsLimit) {
    std::ofstream(folder / "file") << "0123456789";
    EXPECT_EQ(support::readWholeFile(folder / "file", 4), "0123");
    EXPECT_EQ(support::readWholeFile(folder / "file", 0), "");
}

TEST_F(ReadWholeFile, AnEmptyFileIsEmptyNotMissing) {
    std::ofstream(folder / "file");
    EXPECT_EQ(support::readWholeFile(folder / "file"), "");
}

TEST_F(ReadWholeFile, AMissingFileIsNone) {
    EXPECT_EQ(support::readWholeFile(folder / "missing"), std::nullopt);
}

// A read that fails after the open (what /proc/<pid>/stat does when its process ends between
// the two) is none, never an exception: a folder opens, and reading it fails with EISDIR, as
// a stream's file buffer would report by throwing.
TEST_F(ReadWholeFile, AReadThatFailsAfterTheOpenIsNoneNotAnException) {
    std::optional<std::string> read;
    errno = 0;
    EXPECT_NO_THROW(read = support::readWholeFile(folder));
    EXPECT_EQ(read, std::nullopt);
    EXPECT_EQ(errno, EISDIR);
}

}  // namespace
