// The formats a package is read in: dpkg's version order and relations, control paragraphs,
// member names and link targets judged against the device root, and the tar reader.
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "sim/device/packages/control_paragraphs.h"
#include "sim/device/packages/member_paths.h"
#include "sim/device/packages/package_relations.h"
#include "sim/device/packages/tar_archive.h"
#include "tests/sim/packages/test_deb.h"

namespace {

using namespace sim::packages;

// Runs tables of literal inputs through the version, relation, control, member path and tar
// readers, each test standing alone with no shared state. Accepted input is compared with its
// parsed form, while refused input must give an error, in several tables with a stated piece of
// its message. Version comparison is judged only by its sign, which this helper reduces to -1, 0
// or 1. Archives are built in memory, and some are then damaged byte by byte.
int sign(int value) {
    return (value > 0) - (value < 0);
}

TEST(DebianVersions, SortAsDpkgSortsThem) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Digit runs compare as numbers, so 1.10 follows 1.9 and 1.01 equals 1.1. A tilde sorts even
    // before the end of the text, which puts 1.0~rc1 before 1.0, and letters sort before other
    // signs, which puts 1.0.a before 1.0.+. An epoch outranks the rest, and a missing one counts
    // as 0.
    const Case cases[] = {
        {"1.0", "1.0", 0},          {"1.0", "1.0.1", -1},        {"1.10", "1.9", 1},
        {"1.0~rc1", "1.0", -1},     {"1.0~~", "1.0~", -1},       {"1.0a", "1.0", 1},
        {"1.0+b1", "1.0", 1},       {"1.0-1", "1.0-2", -1},      {"1.0-10", "1.0-9", 1},
        {"0:1.0", "1.0", 0},        {"1:0.1", "2.0", 1},         {"2:1", "10:1", -1},
        {"1.01", "1.1", 0},         {"1.0.a", "1.0.+", -1},      {"0.9.7113", "0.9.7000", 1},
        {"1.2-3-4", "1.2-3-5", -1}, {"1.0-1~bpo1", "1.0-1", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(compareVersions(c.a, c.b)), c.order) << c.a << " vs " << c.b;
        // The swapped pair must give the opposite sign, which catches a comparison that treats its
        // two sides differently.
        EXPECT_EQ(sign(compareVersions(c.b, c.a)), -c.order) << c.b << " vs " << c.a;
    }
}

TEST(DebianVersions, ValidAndInvalidVersionsAndNames) {
    // Hyphens may occur in the upstream part, because the last one starts the revision: 1.2-3-4 is
    // upstream 1.2-3 with revision 4.
    for (const char* good : {"1", "0.1.0", "1:2.3-4", "1.0~rc1+git5", "2.0-1.1", "1.2-3-4"})
        EXPECT_TRUE(isVersion(good)) << good;
    // An epoch must be a number, a revision may not be missing after its hyphen, and underscores
    // and spaces are refused.
    for (const char* bad : {"", "a1.0", "1.0-", ":1.0", "x:1.0", "1.0 ", "1_0", "1.0-a_b", "-1"})
        EXPECT_FALSE(isVersion(bad)) << bad;
    // Names need at least two characters and start with a lower-case letter or digit, so a0 is
    // accepted while a and -dash are not.
    for (const char* good : {"com.kestrane.duskveil", "mobilesubstrate", "g++", "a0", "0ad"})
        EXPECT_TRUE(isPackageName(good)) << good;
    for (const char* bad : {"", "a", "Upper", "-dash", ".dot", "with space", "a/b", "a_b"})
        EXPECT_FALSE(isPackageName(bad)) << bad;
}

TEST(DebianRelations, ParseClausesOfAlternativesAndJudgeVersions) {
    // Commas separate clauses and bars separate alternatives within one. The line break after the
    // second comma counts as plain white space, giving three clauses of one, two and one
    // alternatives.
    sim::Result<std::vector<Alternatives>> parsed = parseRelations(
        "mobilesubstrate, preferenceloader (>= 2.2) | prefs (<< 3),\n libc (= 1:1.0)");
    ASSERT_TRUE(parsed) << parsed.error().message;
    const std::vector<Alternatives>& clauses = *parsed;
    ASSERT_EQ(clauses.size(), 3u);
    EXPECT_EQ(clauses[0].size(), 1u);
    EXPECT_EQ(clauses[0][0].package, "mobilesubstrate");
    EXPECT_EQ(clauses[0][0].op, "");
    ASSERT_EQ(clauses[1].size(), 2u);
    EXPECT_EQ(clauses[1][0].describe(), "preferenceloader (>= 2.2)");
    EXPECT_EQ(clauses[1][1].describe(), "prefs (<< 3)");
    EXPECT_EQ(clauses[2][0].version, "1:1.0");
    sim::Result<std::vector<Alternatives>> none = parseRelations("");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    struct Case {
        const char* relation;
        const char* installed;
        bool satisfied;
    };
    // The tilde makes 3~beta earlier than 3, so it satisfies (<< 3). An exact match includes the
    // revision, so 1.0-1 does not satisfy (= 1.0). A single > is the old spelling of >=, which is
    // why version 1 satisfies (> 1), though not (>> 1).
    const Case cases[] = {
        {"a0 (>= 2.2)", "2.2.6", true}, {"a0 (>= 2.2)", "2.1", false},
        {"a0 (<< 3)", "3.0", false},    {"a0 (<< 3)", "3~beta", true},
        {"a0 (= 1.0)", "1.0", true},    {"a0 (= 1.0)", "1.0-1", false},
        {"a0 (>> 1)", "1", false},      {"a0 (<= 1)", "1", true},
        {"a0 (> 1)", "1", true},        {"a0", "0.0.1", true},
    };
    for (const Case& c : cases) {
        sim::Result<std::vector<Alternatives>> one = parseRelations(c.relation);
        ASSERT_TRUE(one) << c.relation << ": " << one.error().message;
        // Each row holds one clause with one alternative, so the first of the first is the whole
        // relation.
        const Relation& r = (*one)[0][0];
        EXPECT_EQ(r.satisfiedBy(c.installed), c.satisfied) << c.relation << " by " << c.installed;
    }
    // Covers a bad name, a missing version, an unknown operator, an unclosed bracket, text after
    // the bracket, and gaps where a clause or an alternative should stand.
    for (const char* bad :
         {"Bad", "a0 (>= )", "a0 (~ 1)", "a0 (>= 1", "a0 (>= 1) x", "a0,,b0", "a0 | "}) {
        EXPECT_FALSE(parseRelations(bad).ok()) << bad;
    }
}

TEST(ControlParagraphs, ReadFieldsContinuationsAndSeveralParagraphs) {
    // The input mixes a comment line, trailing spaces, a field with no space after its colon, a
    // CRLF ending and a run of blank lines, which must count as a single paragraph break.
    sim::Result<std::vector<Paragraph>> parsed = parseParagraphs(
        "Package: one\nDescription: short\n more text  \n .\n# a comment\nversion:1.0\r\n"
        "\n\n\nPackage: two\nStatus: install ok installed\n");
    ASSERT_TRUE(parsed) << parsed.error().message;
    const std::vector<Paragraph>& paragraphs = *parsed;
    ASSERT_EQ(paragraphs.size(), 2u);
    // Field names are looked up without regard to case: the text has Package and version, the
    // lookups package and Version.
    EXPECT_EQ(paragraphs[0].get("package"), "one");
    EXPECT_EQ(paragraphs[0].get("Version"), "1.0");
    // Trailing spaces go, but the leading space of a continuation line stays, since it is what
    // marks the line as a continuation when written out again.
    EXPECT_EQ(paragraphs[0].get("Description"), "short\n more text\n .");
    EXPECT_EQ(paragraphs[1].get("Status"), "install ok installed");
    // The Version of the first paragraph must not carry over into the second.
    EXPECT_FALSE(paragraphs[1].get("Version"));
    // Written out and read back, the same paragraphs.
    sim::Result<std::vector<Paragraph>> reparsed = parseParagraphs(formatParagraphs(paragraphs));
    ASSERT_TRUE(reparsed) << reparsed.error().message;
    const std::vector<Paragraph>& again = *reparsed;
    ASSERT_EQ(again.size(), 2u);
    // Comparing all the fields catches a loss that lookups of chosen names would miss.
    EXPECT_EQ(again[0].fields(), paragraphs[0].fields());
    EXPECT_EQ(again[1].fields(), paragraphs[1].fields());
}

TEST(ControlParagraphs, RefuseWhatIsNotControlData) {
    struct Case {
        const char* text;
        const char* fault;
    };
    // Lines are counted from 1. The third row is a duplicate although the case differs, because
    // field names ignore case.
    const Case cases[] = {
        {" continued\nPackage: x\n", "line 1: a continuation line before any field"},
        {"Package: x\nno colon here\n", "line 2: not a field"},
        {"Package: x\npackage: y\n", "line 2: field package given twice"},
        {"Package: x\n: value\n", "line 2: not a field name"},
    };
    for (const Case& c : cases) {
        sim::Result<std::vector<Paragraph>> parsed = parseParagraphs(c.text);
        if (parsed) {
            // Recorded without leaving the test, so the remaining rows still run; the continue
            // keeps error() from being asked of a successful result.
            ADD_FAILURE() << "accepted: " << c.text;
            continue;
        }
        EXPECT_NE(parsed.error().message.find(c.fault), std::string::npos)
            << parsed.error().message;
    }
}

TEST(MemberPaths, NamesMapToDevicePathsOrAreRefused) {
    struct Case {
        const char* stored;
        const char* device;  // null: refused
    };
    // A stored name is relative to the device root, with or without a leading "./", and doubled
    // slashes and "." parts drop out. Any ".." part is refused, even in ./a/.., which would not
    // leave the root.
    const Case cases[] = {
        {"./Library/x.plist", "/Library/x.plist"},
        {"Library/x.plist", "/Library/x.plist"},
        {"./Library/Folder/", "/Library/Folder"},
        {"./", "/"},
        {".", "/"},
        {"././a//b/./c", "/a/b/c"},
        {"/etc/passwd", nullptr},
        {"../outside", nullptr},
        {"./Library/../../outside", nullptr},
        {"./a/..", nullptr},
        {"..", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        sim::Result<std::string> device = memberDevicePath(c.stored);
        if (c.device) {
            ASSERT_TRUE(device) << c.stored << ": " << device.error().message;
            EXPECT_EQ(*device, c.device) << c.stored;
        } else {
            ASSERT_FALSE(device) << c.stored << " became " << *device;
            // Only the presence of a message is required, so its wording may change freely.
            EXPECT_FALSE(device.error().message.empty());
        }
    }
}

TEST(MemberPaths, LinkTargetsStayInsideTheRootInPlainRelativeForm) {
    struct Case {
        const char* link;
        const char* target;
        const char* written;  // null: refused
    };
    // Targets are resolved from the link's own folder, and absolute ones from the device root,
    // then written relative. For /Library/a, the target /var/mobile becomes ../var/mobile, and
    // b/../../var shortens to ../var. Unlike in member names, ".." is allowed until it climbs
    // above the root: from /Library, ../.. takes one step too many.
    const Case cases[] = {
        {"/Library/a", "b", "b"},
        {"/Library/a", "./b/c", "b/c"},
        {"/Library/a", "../var/mobile", "../var/mobile"},
        {"/Library/a", "/var/mobile", "../var/mobile"},
        {"/Library/x/a", "/Library/y", "../y"},
        {"/Library/x/a", "/Library/x", "."},
        {"/a", "/", "."},
        {"/Library/a", "b/../../var", "../var"},
        {"/Library/a", "../..", nullptr},
        {"/Library/a", "../../etc/passwd", nullptr},
        {"/Library/a", "/../etc", nullptr},
        {"/a", "..", nullptr},
        {"/Library/a", "", nullptr},
    };
    for (const Case& c : cases) {
        sim::Result<std::string> written = linkTargetWithinRoot(c.link, c.target);
        if (c.written) {
            ASSERT_TRUE(written) << c.link << " -> " << c.target << ": " << written.error().message;
            EXPECT_EQ(*written, c.written) << c.link << " -> " << c.target;
        } else {
            ASSERT_FALSE(written) << c.link << " -> " << c.target << " became " << *written;
            EXPECT_FALSE(written.error().message.empty());
        }
    }
}

TEST(TarArchive, ReadsFilesFoldersLinksAndLongNames) {
    // This name is 166 characters long, and its last part alone has 156, more than the 100-byte
    // name field of a tar header can hold.
    std::string longName = "./Library/" + std::string(150, 'n') + ".plist";
    std::string archive = sim::testing::tarArchive({
        sim::testing::folder("./Library/"),
        sim::testing::file("./Library/a.txt", "hello", 0755),
        sim::testing::link("./Library/b", "a.txt"),
        sim::testing::file(longName, std::string(1000, 'x')),
        sim::testing::file("./empty", ""),
    });
    sim::Result<std::vector<TarMember>> read = readTarArchive(archive);
    ASSERT_TRUE(read) << read.error().message;
    const std::vector<TarMember>& members = *read;
    // Whatever extra header carries the long name must not be reported as a member of its own.
    ASSERT_EQ(members.size(), 5u);
    EXPECT_EQ(members[0].type, MemberType::Directory);
    EXPECT_EQ(members[1].path, "./Library/a.txt");
    EXPECT_EQ(members[1].content, "hello");
    EXPECT_EQ(members[1].mode, 0755u);
    EXPECT_EQ(members[2].type, MemberType::Symlink);
    EXPECT_EQ(members[2].linkTarget, "a.txt");
    EXPECT_EQ(members[3].path, longName);
    // Contents are padded to 512-byte blocks, so 1000 bytes occupy 1024; the 24 bytes of padding
    // must not be returned.
    EXPECT_EQ(members[3].content.size(), 1000u);
    EXPECT_EQ(members[4].content, "");
}

TEST(TarArchive, RefusesDamagedArchivesAndSpecialFiles) {
    std::string good = sim::testing::tarArchive({sim::testing::file("./a", std::string(700, 'a'))});
    std::string badSum = good;
    // Byte 10 lies in the header's name field, so flipping one bit there leaves the stored
    // checksum wrong.
    badSum[10] ^= 1;
    // A size of 16 MiB in a 2 KiB archive (checksum made to match).
    std::string huge = sim::testing::tarArchive({sim::testing::file("./a", "")});
    // The size field starts at byte 124 and is written in octal: 00100000000 is 8 to the power 8,
    // or 16,777,216 bytes.
    std::memcpy(huge.data() + 124, "00100000000", 11);
    // A tar checksum is computed with its own eight bytes taken as spaces, so they must be blanked
    // before the sum.
    std::memset(huge.data() + 148, ' ', 8);
    unsigned long sum = 0;
    // The bytes are added as unsigned, since a signed char would subtract for values above 127.
    for (int i = 0; i < 512; ++i) sum += static_cast<unsigned char>(huge[i]);
    char octal[8] = {};
    // Fills six octal digits from the last to the first. The largest possible sum, 512 times 255
    // or 130,560, is below 8 to the power 6, so six digits are enough.
    for (int i = 5; i >= 0; --i, sum >>= 3) octal[i] = char('0' + (sum & 7));
    // Copies the six digits and a NUL, leaving the eighth byte as the space set above.
    std::memcpy(huge.data() + 148, octal, 7);

    struct Case {
        const char* what;
        // Owns its bytes: an archive contains NULs, which would end a C string early, and the rows
        // made with substr are temporaries.
        std::string archive;
        const char* fault;
    };
    // The member in `good` has a 512-byte header followed by 700 bytes of content, so a cut at 900
    // falls inside the content and one at 100 inside the header.
    const Case cases[] = {
        {"cut in a member", good.substr(0, 900), "truncated"},
        {"cut in a header", good.substr(0, 100), "truncated"},
        {"wrong checksum", badSum, "checksum"},
        {"size past the end", huge, "truncated"},
        {"a device", sim::testing::tarArchive({{"./dev/sda", '3', "", "", 0600}}), "tar type '3'"},
        {"a fifo", sim::testing::tarArchive({{"./fifo", '6', "", "", 0600}}), "tar type '6'"},
    };
    for (const Case& c : cases) {
        sim::Result<std::vector<TarMember>> read = readTarArchive(c.archive);
        if (read) {
            ADD_FAILURE() << "accepted: " << c.what;
            continue;
        }
        EXPECT_NE(read.error().message.find(c.fault), std::string::npos)
            << c.what << ": " << read.error().message;
    }
    // The undamaged archive must still be read, which shows that the refusals of its altered
    // copies come from the damage and not from how it was built.
    sim::Result<std::vector<TarMember>> read = readTarArchive(good);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->size(), 1u);
}

}  // namespace
