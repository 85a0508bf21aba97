/*
 * Runs the color and md5 commands through runTool and compares exit status, standard output and
 * standard error with what is expected. The colour tests fix the printed values and the notes
 * given for odd input. The digest tests feed text as an argument, through standard input and from
 * a file, and check it against fixed digests, the RFC 1321 suite and CC_MD5.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/commoncrypto/CommonDigest.h"
#include "tests/fixtures/rfc1321_suite.h"
#include "tests/tools/tool_process.h"

namespace {

using tools::testing::runTool;

TEST(ColorCommand, InfoPrintsTheColourAndWhatDerivesFromIt) {
    const auto result = runTool({"color", "info", "#FF8000"});
    EXPECT_EQ(result.status, 0);
    // Green 0x80 is 128, and 128 / 255 prints as 0.501961. The inverse is 255 - 128 = 127, or 7F.
    // Darker is three quarters of each channel, and the offset of this dark colour lies halfway to
    // white: blue 0.5 is 127.5 of 255, printed as 7F, so the fraction is dropped.
    EXPECT_EQ(result.out,
              "colour   #FF8000  red 1 green 0.501961 blue 0 alpha 1\n"
              "inverse  #007FFF  red 0 green 0.498039 blue 1 alpha 1\n"
              "lighter  #FF8000  red 1 green 0.501961 blue 0 alpha 1\n"
              "darker   #BF6000  red 0.75 green 0.376471 blue 0 alpha 1\n"
              "offset   #FFBF7F  red 1 green 0.75098 blue 0.5 alpha 1\n"
              "light    no\n");
    EXPECT_EQ(result.err, "");
}

TEST(ColorCommand, LightColourIsSaidToBeLight) {
    const auto result = runTool({"color", "info", "#B3B3B3"});
    EXPECT_EQ(result.status, 0);
    // For a light colour the offset goes halfway to black instead: 0xB3 is 179, half is 89.5, and
    // 89 is 0x59.
    EXPECT_NE(result.out.find("offset   #595959"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("light    yes\n"), std::string::npos) << result.out;
}

TEST(ColorCommand, SurprisingTextGetsTheLibrarysAnswerAndANote) {
    struct Case {
        const char* text;
        const char* colourLine;
        const char* note;
    };
    // FF8000 loses its first F and leaves F8000, hence 0F8000. #123456789 needs more than 32 bits
    // and saturates, while the sixteen digits of #00000000FF123456 still fit because the leading
    // ones are zeros.
    const Case cases[] = {
        {"#xyz", "colour   #000000  red 0 green 0 blue 0 alpha 1\n", "opaque black"},
        {"", "colour   #000000  red 0 green 0 blue 0 alpha 1\n", "opaque black"},
        {"FF8000", "colour   #0F8000  ", "first character is skipped"},
        {"#FF800080", "colour   #800080  ", "only the lowest 24 (800080)"},
        {"#fff", "colour   #000FFF  ",
         "read as the number 0xfff, that is #000FFF, not as a shorthand"},
        {"#FFFF", "colour   #00FFFF  ", "that is #00FFFF, not as a shorthand"},
        {"#123456789", "colour   #FFFFFF  ", "saturates it to FFFFFFFF, so its colour is #FFFFFF"},
        {"#00000000FF123456", "colour   #123456  ", "only the lowest 24 (123456)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto result = runTool({"color", "info", c.text});
        // Odd text is still answered with status 0; the note goes to standard error, so standard
        // output keeps its usual form.
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(result.out.starts_with(c.colourLine)) << result.out;
        EXPECT_NE(result.err.find(c.note), std::string::npos) << result.err;
    }
}

TEST(Md5Command, PrintsTheDigestOfTheText) {
    EXPECT_EQ(runTool({"md5", "abc"}).out, "900150983cd24fb0d6963f7d28e17f72\n");
    EXPECT_EQ(runTool({"md5", "\u00e9"}).out, "66ddcd97cfdeabb2f6fb8a999b4bc76f\n");
    // An empty argument is a text like another, unlike no argument at all, which is a usage error.
    EXPECT_EQ(runTool({"md5", ""}).out, "d41d8cd98f00b204e9800998ecf8427e\n");
}

TEST(Md5Command, StandardInputIsDigestedWholeZeroBytesIncluded) {
    const auto result = runTool({"md5", "--stdin"}, std::string("a\0b", 3));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "70350f6027bce3713f6b76473084309b\n");
}

// The streams are digested in blocks as they arrive: the suite, and a text longer than a block
// whose digest the one-call CC_MD5 gives.
TEST(Md5Command, StandardInputAndFilesAreDigestedAsStreams) {
    tools::testing::TempFolder folder;
    // 786437 bytes: reading in blocks of 262144 ends on a partial block of five.
    std::string large(3 * 262144 + 5, '\0');
    // 7 and 256 share no factor, so 256 bytes in a row take 256 different values, zero and newline
    // among them.
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 % 256);
    unsigned char digest[CC_MD5_DIGEST_LENGTH];
    CC_MD5(large.data(), static_cast<CC_LONG>(large.size()), digest);
    // 32 hex digits and a final zero. Each snprintf writes two digits and a zero that the next one
    // overwrites, hence its size of 3.
    char largeDigest[33];
    for (int i = 0; i < 16; ++i) std::snprintf(largeDigest + 2 * i, 3, "%02x", digest[i]);

    std::vector<std::pair<std::string, std::string>> cases;
    for (const auto& [message, expected] : testing_support::kRfc1321Suite)
        cases.emplace_back(message, expected);
    cases.emplace_back(large, largeDigest);
    for (const auto& [bytes, expected] : cases) {
        SCOPED_TRACE(bytes.substr(0, 40));
        const auto piped = runTool({"md5", "--stdin"}, bytes);
        EXPECT_EQ(piped.status, 0) << piped.err;
        EXPECT_EQ(piped.out, expected + "\n");
        const auto path = folder.path() / "input";
        // The temporary stream closes at the end of this statement, so the bytes are written
        // before the tool opens the file.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        const auto read = runTool({"md5", "--file", path.string()});
        EXPECT_EQ(read.status, 0) << read.err;
        EXPECT_EQ(read.out, expected + "\n");
    }
}

TEST(Md5Command, AFileThatCannotBeReadIsAClearError) {
    tools::testing::TempFolder folder;
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {(folder.path() / "missing").string(), "cannot open"},
        {folder.path().string(), "cannot read"},
        {"", "cannot open"},
    };
    for (const auto& c : cases) {
        const auto result = runTool({"md5", "--file", c.path});
        EXPECT_EQ(result.status, 1) << c.path;
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.message + " \"" + c.path + "\""), std::string::npos)
            << result.err;
    }
    EXPECT_NE(runTool({"md5", "--stdin", "--file", "x"}).status, 0) << "one input at a time";
}

TEST(Md5Command, NoTextIsAUsageError) {
    const auto result = runTool({"md5"});
    // Status 2 means a wrong command line; a file that cannot be read gives 1.
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("TEXT"), std::string::npos) << result.err;
}

}  // namespace
