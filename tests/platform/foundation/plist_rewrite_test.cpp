// A reader in this process parses the settings file in a loop while another process rewrites
// it 1,000 times: every read sees one whole version or the other.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include "tests/fixtures/temp_device_root.h"
#include "tests/platform/foundation/rewrite_variants.h"

extern char** environ;

namespace {

constexpr const char* kSettings =
    "/var/mobile/Library/Preferences/com.kestrane.duskveilsettings.plist";

TEST(AtomicRewrite, AReaderInAnotherProcessNeverSeesAPartialFile) {
    testing_support::TempDeviceRoot root{
        testing_support::kPreferencesFolder};  // exports DUSKVEIL_ROOT for the writer
    auto first = rewriteVariant(0), second = rewriteVariant(1);
    ASSERT_TRUE(first->writeToFile(kSettings, true));

    char* argv[] = {const_cast<char*>(PLIST_REWRITER), const_cast<char*>(kSettings),
                    const_cast<char*>("1000"), nullptr};
    pid_t writer = 0;
    ASSERT_EQ(::posix_spawn(&writer, PLIST_REWRITER, nullptr, nullptr, argv, environ), 0);

    int reads = 0, bad = 0, status = 0;
    for (;;) {
        bool writerDone = ::waitpid(writer, &status, WNOHANG) == writer;
        auto read = NSDictionary::dictionaryWithContentsOfFile(kSettings);
        ++reads;
        if (!read || !(read->isEqual(first) || read->isEqual(second))) ++bad;
        if (writerDone) break;
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "every write succeeded";
    EXPECT_EQ(bad, 0) << "of " << reads << " reads";
    EXPECT_GT(reads, 10) << "the reads overlapped the writes";
    EXPECT_TRUE(NSDictionary::dictionaryWithContentsOfFile(kSettings)->isEqual(second))
        << "the last write won";
}

}  // namespace
