// A reader in this process parses the settings file in a loop while another process rewrites
// it 1,000 times: every read sees one whole version or the other.
#include <gtest/gtest.h>

#include <optional>

#include "sim/device/child_process.h"
#include "tests/fixtures/required.h"
#include "tests/fixtures/temp_device_root.h"
#include "tests/platform/foundation/rewrite_variants.h"

namespace {

constexpr const char* kSettings =
    "/var/mobile/Library/Preferences/com.kestrane.duskveilsettings.plist";

TEST(AtomicRewrite, AReaderInAnotherProcessNeverSeesAPartialFile) {
    testing_support::TempDeviceRoot root{
        testing_support::kPreferencesFolder};  // exports DUSKVEIL_ROOT for the writer
    auto first = rewriteVariant(0), second = rewriteVariant(1);
    ASSERT_TRUE(first->writeToFile(kSettings, true));

    sim::ChildProcess writer = testing_support::required(
        sim::ChildProcess::spawn(PLIST_REWRITER, {PLIST_REWRITER, kSettings, "1000"}));

    int reads = 0, bad = 0;
    std::optional<sim::ExitStatus> end;
    for (;;) {
        end = writer.poll();
        auto read = NSDictionary::dictionaryWithContentsOfFile(kSettings);
        ++reads;
        if (!read || !(read->isEqual(first) || read->isEqual(second))) ++bad;
        if (end) break;
    }
    EXPECT_TRUE(end->succeeded()) << "every write succeeded: the writer " << end->describe();
    EXPECT_EQ(bad, 0) << "of " << reads << " reads";
    EXPECT_GT(reads, 10) << "the reads overlapped the writes";
    EXPECT_TRUE(NSDictionary::dictionaryWithContentsOfFile(kSettings)->isEqual(second))
        << "the last write won";
}

}  // namespace
