// The README's table of commands and the commands' help: the build makes the table from the
// help texts the man page is made of; the README must hold that very table between its two
// marker lines, with a row for every command the help lists, and `make docs` must replace
// that part of the README and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fixtures/required.h"
#include "tests/tools/tool_process.h"

namespace {

namespace fs = std::filesystem;
using tools::testing::readWhole;
using tools::testing::runTool;
using tools::testing::TempFolder;

const std::string kBegin =
    "<!-- commands: made by `make docs` from each command's help; edit the help, not this "
    "table -->\n";
const std::string kEnd = "<!-- end of commands -->\n";

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// What stands between the README's markers; empty when they are not both there, in order.
std::string markedTable(const std::string& readme) {
    const std::size_t begin = readme.find(kBegin);
    const std::size_t end = readme.find(kEnd);
    if (begin == std::string::npos || end == std::string::npos || end < begin) return "";
    return readme.substr(begin + kBegin.size(), end - begin - kBegin.size());
}

TEST(ReadmeCommandTable, IsTheTableTheCommandsHelpMakes) {
    const std::string readme = readWhole(README_FILE);
    ASSERT_NE(readme.find(kBegin), std::string::npos) << "README.md has no line " << kBegin;
    ASSERT_NE(readme.find(kEnd), std::string::npos) << "README.md has no line " << kEnd;
    const std::vector<std::string> shown = linesOf(markedTable(readme));
    const std::vector<std::string> made = linesOf(readWhole(README_TABLE));
    ASSERT_GT(made.size(), 2u) << "the table made from the help has rows";
    // The first line that differs, so that the failure says which command's help changed.
    const auto [inReadme, inHelp] =
        std::mismatch(shown.begin(), shown.end(), made.begin(), made.end());
    EXPECT_TRUE(inReadme == shown.end() && inHelp == made.end())
        << "README.md's command table differs from the commands' help; run `make docs`.\n"
        << "README: " << (inReadme == shown.end() ? "(no more rows)" : *inReadme) << "\n"
        << "help:   " << (inHelp == made.end() ? "(no more rows)" : *inHelp);
}

// The subcommands a help text lists under "Subcommands:".
std::vector<std::string> listedSubcommands(const std::string& help) {
    std::vector<std::string> names;
    bool inList = false;
    for (const std::string& line : linesOf(help)) {
        if (line == "Subcommands:") {
            inList = true;
        } else if (inList && line.starts_with("  ")) {
            names.push_back(line.substr(2, line.find(' ', 2) - 2));
        } else {
            inList = false;
        }
    }
    return names;
}

// Walked here through `duskveil help`, apart from the build's own walk: every command that
// takes no subcommand has one row, and the table has no other.
TEST(ReadmeCommandTable, HasOneRowForEachCommandTheHelpLists) {
    std::vector<std::string> leaves;
    std::vector<std::vector<std::string>> pending = {{}};
    while (!pending.empty()) {
        const std::vector<std::string> path = pending.back();
        pending.pop_back();
        std::vector<std::string> args{"help"};
        args.insert(args.end(), path.begin(), path.end());
        const auto help = runTool(args);
        ASSERT_EQ(help.status, 0) << help.err;
        const std::vector<std::string> below = listedSubcommands(help.out);
        if (below.empty() && !path.empty()) {
            std::string typed = "duskveil";
            for (const std::string& word : path) typed += " " + word;
            leaves.push_back(typed);
        }
        for (const std::string& sub : below) {
            std::vector<std::string> deeper = path;
            deeper.push_back(sub);
            pending.push_back(deeper);
        }
    }
    ASSERT_GE(leaves.size(), 40u) << "the walk reached the commands";

    std::vector<std::string> rows = linesOf(markedTable(readWhole(README_FILE)));
    ASSERT_GE(rows.size(), 2u);
    rows.erase(rows.begin(), rows.begin() + 2);  // the header and its rule
    for (const std::string& command : leaves) {
        const auto named = std::count_if(rows.begin(), rows.end(), [&](const std::string& row) {
            return row.starts_with("| `" + command + " ") || row.starts_with("| `" + command + "`");
        });
        EXPECT_EQ(named, 1) << command << " in README.md's command table";
    }
    EXPECT_EQ(rows.size(), leaves.size()) << "rows in the table, commands in the help";
}

struct Splice {
    std::string exitStatusAndErrors;
    std::string readme;  // the file afterwards
};

// `make docs`'s step: the table file put into a README of the given text.
Splice splice(const std::string& readme, const std::string& table) {
    TempFolder folder("duskveil-readme");
    std::ofstream(folder / "README.md", std::ios::binary) << readme;
    std::ofstream(folder / "table.md", std::ios::binary) << table;
    sim::SpawnOptions options;
    options.standardOutput = sim::stream::File{folder / "out"};
    options.standardError = sim::stream::File{folder / "err"};
    sim::ChildProcess cmake = testing_support::required(sim::ChildProcess::spawn(
        CMAKE_COMMAND,
        {"cmake", "-DTABLE=" + (folder / "table.md").string(),
         "-DREADME=" + (folder / "README.md").string(), "-P", SECTION_SCRIPT},
        options));
    const sim::ExitStatus status = cmake.wait();
    return {std::to_string(status.code) + " " + readWhole(folder / "err"),
            readWhole(folder / "README.md")};
}

TEST(ReadmeSection, ReplacesTheMarkedTableAndKeepsEveryOtherByte) {
    // Text CMake could mangle on the way: list separators, brackets, backslashes, no newline
    // at the very end.
    const std::string before = "# Title\n\nA; list [of] \\things\\ and `code`\n\n";
    const std::string after = "\nMore; text ]with[ \\n backslashes";
    const std::string table = "| Command | What it does |\n|---|---|\n| `a [B]` | x; y \\| z |\n";
    struct Case {
        const char* what;
        std::string section;
    };
    const std::vector<Case> cases = {
        {"a stale row", "| Command | What it does |\n|---|---|\n| `a` | old |\n"},
        {"an empty section", ""},
        {"the table already there", table},
        {"other text", "hand-written; [notes]\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Splice done = splice(before + kBegin + c.section + kEnd + after, table);
        EXPECT_EQ(done.exitStatusAndErrors, "0 ");
        EXPECT_EQ(done.readme, before + kBegin + table + kEnd + after);
    }
}

TEST(ReadmeSection, RefusesAReadmeWithoutItsMarkersInOrder) {
    const std::string table = "| Command |\n|---|\n";
    struct Case {
        const char* what;
        std::string readme;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"no markers", "# Title\n", "has no line <!-- commands"},
        {"no end", "# Title\n" + kBegin + "| x |\n", "has no line <!-- end of commands"},
        {"the end first", kEnd + "| x |\n" + kBegin, "comes before the table"},
        {"two tables", kBegin + kEnd + kBegin + kEnd, "more than once"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Splice done = splice(c.readme, table);
        EXPECT_FALSE(done.exitStatusAndErrors.starts_with("0 ")) << done.exitStatusAndErrors;
        EXPECT_NE(done.exitStatusAndErrors.find(c.says), std::string::npos)
            << done.exitStatusAndErrors;
        EXPECT_EQ(done.readme, c.readme) << "left as it was";
    }
}

}  // namespace
