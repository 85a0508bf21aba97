// `make install` into a temporary DESTDIR, then the installed duskveil run from "/" with the
// source and build folders hidden (an empty file system mounted over each, in a mount
// namespace of the test's own): it lays out a device and runs the demo from what it installed
// alone. The shell completion is run on the installed binary too.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "sim/device/child_process.h"
#include "tests/fixtures/required.h"
#include "tests/fixtures/temp_folder.h"
#include "tests/sim/line_peer.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Installs the build into a temporary DESTDIR and tests the result from outside, by running
// programs on it: the installed binary, readelf, man, bash and zsh. Every one of them goes through
// run(), which hands back the exit status and both output streams. Installed keeps one
// installation in static members for a whole suite, and InstalledDevice adds a new device root for
// each test. The completion tests source the installed completion script with a made-up command
// line, read one offer a line from its output, and judge the offers through offeredWords and
// expectOffered.
struct ProgramRun {
    sim::ExitStatus status;
    std::string output;
    std::string errors;
};

// The program's path and its argv are separate, so callers give argv[0] themselves. Standard
// output and standard error get a pipe each, which lets the tests compare the output while the
// errors go into the failure messages.
ProgramRun run(const std::string& program, const std::vector<std::string>& argv,
               const std::vector<std::string>& extraEnvironment = {}) {
    sim::SpawnOptions options;
    options.standardOutput = sim::stream::Pipe{};
    options.standardError = sim::stream::Pipe{};
    // This process's environment, with the given variables in place of its own.
    options.environment = sim::testing::environmentWith(extraEnvironment);
    sim::ChildProcess child =
        testing_support::required(sim::ChildProcess::spawn(program, argv, options));
    // Both pipes are read to their end before wait() is called: a child that has filled a pipe
    // stays blocked until someone reads it, so waiting first could hang. The limit is 16 << 20, or
    // 16,777,216 bytes.
    sim::CapturedOutput output = testing_support::required(child.readToEnd(16u << 20));
    return {child.wait(), output.standardOutput, output.standardError};
}

// The words a completion function offered: one a line of its output.
std::vector<std::string> offeredWords(const ProgramRun& completion) {
    // A blank line counts as an empty word. This matters for bash, where printf '%s\n' with no
    // arguments still prints one newline: a completion without offers comes back as one empty
    // word, not as an empty list.
    std::istringstream lines(completion.output);
    std::vector<std::string> words;
    for (std::string line; std::getline(lines, line);) words.push_back(line);
    return words;
}

// Each of `wanted` is among the words offered; `typed` says which completion it was.
void expectOffered(const ProgramRun& completion, const std::vector<std::string>& wanted,
                   const std::string& typed) {
    // Words are compared whole, and offers beyond the wanted ones are accepted. EXPECT rather than
    // ASSERT lets one run report all the missing words.
    const std::vector<std::string> got = offeredWords(completion);
    for (const std::string& word : wanted)
        EXPECT_NE(std::find(got.begin(), got.end(), word), got.end())
            << typed << " did not offer " << word << ":\n"
            << completion.output << completion.errors;
}

// One installation for every test of the suite.
class Installed : public ::testing::Test {
  protected:
    // InstalledDevice inherits this function, so gtest runs it once for each of the two suites.
    // emplace then starts the second suite with a folder of its own.
    static void SetUpTestSuite() {
        destdirFolder_.emplace("duskveil-destdir");
        destdir_ = destdirFolder_->path();
        // CMake puts DESTDIR in front of the absolute install path: with the prefix /usr the
        // binary lands in <destdir>/usr/bin/duskveil, while the project is still installed as if
        // it lived in /usr.
        ProgramRun install =
            run(CMAKE_COMMAND, {"cmake", "--install", BUILD_FOLDER, "--prefix", "/usr"},
                {"DESTDIR=" + destdir_.string()});
        // The outcome is kept in a flag because a failure recorded here does not by itself stop
        // the suite's tests; SetUp checks the flag before each one.
        installed_ = install.status.succeeded();
        if (!installed_) ADD_FAILURE() << "cmake --install failed:\n" << install.errors;
    }
    static void TearDownTestSuite() { destdirFolder_.reset(); }
    // A fatal failure in SetUp keeps gtest from running the test's body, so a broken installation
    // shows up as this one failed check.
    void SetUp() override { ASSERT_TRUE(installed_); }

    // Takes the path as the device's user would write it, with its leading slash, which is cut off
    // here. Without the cut, operator/ would drop destdir_, since an absolute right-hand path
    // replaces the left one: "/usr/bin/duskveil" becomes "usr/bin/duskveil" and then
    // <destdir>/usr/bin/duskveil. The path must not be empty.
    static fs::path installed(const std::string& path) { return destdir_ / path.substr(1); }

    // Optional, so that the folder is made when the suite starts and let go when it ends, not at
    // program start and exit.
    static inline std::optional<testing_support::TempFolder> destdirFolder_;
    static inline fs::path destdir_;
    static inline bool installed_ = false;
};

// Looks first for the files themselves, then into the two whose content depends on the
// installation: the binary's library path and the man page.
TEST_F(Installed, EveryPartLandsUnderThePrefix) {
    for (const char* path :
         {"/usr/bin/duskveil", "/usr/lib/duskveil/libplatform.so",
          "/usr/lib/duskveil/libsim_maps.so", "/usr/lib/duskveil/device/usr/bin/killall",
          "/usr/lib/duskveil/device/System/Library/PrivateFrameworks/"
          "PlacesKit.framework/PlacesKit",
          "/usr/share/man/man1/duskveil.1", "/usr/share/bash-completion/completions/duskveil",
          "/usr/share/zsh/site-functions/_duskveil"}) {
        EXPECT_TRUE(fs::is_regular_file(installed(path))) << path;
    }
    // Each comparison adds 0 or 1, so files with other extensions are allowed beside the single
    // package. A missing folder makes directory_iterator throw, which gtest reports as a failure.
    int packages = 0;
    for (const auto& entry : fs::directory_iterator(installed("/usr/lib/duskveil/packages")))
        packages += entry.path().extension() == ".deb";
    EXPECT_EQ(packages, 1);
    // The binary finds its libraries relative to itself, wherever the prefix is.
    ProgramRun dynamic = run("/usr/bin/readelf", {"readelf", "-d", installed("/usr/bin/duskveil")});
    // The loader replaces $ORIGIN with the folder of the binary: /usr/bin/../lib/duskveil is
    // /usr/lib/duskveil, where libplatform.so was found above. The brackets are readelf's own and
    // enclose the whole value, so a second folder in the list would fail the check.
    EXPECT_NE(dynamic.output.find("[$ORIGIN/../lib/duskveil]"), std::string::npos)
        << dynamic.output;
    // A path into the build folder would let the binary work on this machine only.
    EXPECT_EQ(dynamic.output.find(BUILD_FOLDER), std::string::npos) << dynamic.output;
    // The man page is made from the help texts, subcommands included.
    std::ifstream page(installed("/usr/share/man/man1/duskveil.1"));
    std::string text((std::istreambuf_iterator<char>(page)), {});
    // This is the page's roff source, not its rendered text, so the hyphen in install-package is
    // matched as the escape \-.
    for (const char* part : {".TH DUSKVEIL \"1\"", "duskveil device install\\-package", "EXAMPLES"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
}

// The installed page as man shows it: every section, the installed paths, no boilerplate.
TEST_F(Installed, TheManPageReadsWithEverySection) {
    // A fixed width of 100 columns keeps the line breaks, and with them the searches for phrases
    // of several words, independent of the terminal. The cat pagers stop man from waiting for a
    // key, and the empty MAN_KEEP_FORMATTING overrides an inherited value that would keep the
    // formatting.
    ProgramRun shown =
        run("/usr/bin/man", {"man", "-l", installed("/usr/share/man/man1/duskveil.1")},
            {"MANPAGER=cat", "PAGER=cat", "MANWIDTH=100", "MAN_KEEP_FORMATTING="});
    ASSERT_TRUE(shown.status.succeeded()) << shown.errors;
    std::string page;  // without the overstrikes man may leave for bold and underlined text
    // An overstrike is a character, a backspace and another character. Bold "N\bN" adds N, removes
    // it and adds N again, leaving "N"; underlined "_\bN" leaves "N" too. A backspace with nothing
    // before it is kept, because pop_back on an empty string is undefined.
    for (std::size_t i = 0; i < shown.output.size(); ++i) {
        if (shown.output[i] == '\b' && !page.empty()) {
            page.pop_back();
            continue;
        }
        page += shown.output[i];
    }
    // The newlines on both sides make each heading match only as a full line starting in the first
    // column, not as a word inside a paragraph.
    for (const char* section :
         {"\nNAME\n", "\nSYNOPSIS\n", "\nDESCRIPTION\n", "\nCOMMANDS: DEVICE\n",
          "\nCOMMANDS: SETTINGS\n", "\nCOMMANDS: DEFAULTS\n", "\nEXIT STATUS\n", "\nENVIRONMENT\n",
          "\nFILES\n", "\nEXAMPLES\n", "\nSEE ALSO\n"})
        EXPECT_NE(page.find(section), std::string::npos) << section << " in\n" << page;
    for (const char* text :
         {"DUSKVEIL_ROOT", "NO_COLOR", "/usr/lib/duskveil/packages/", "defaults(1)", "plutil(1)",
          "dpkg-deb(1)", "duskveil settings set", "Usage: duskveil log"})
        EXPECT_NE(page.find(text), std::string::npos) << text;
    // find and rfind agree when the text occurs once, and also when it is absent, as both then
    // give npos.
    for (const char* text : {"PREFIX", "see README", "Print this help message and exit\n"})
        EXPECT_EQ(page.find(text), page.rfind(text)) << text << " at most once";
    EXPECT_EQ(page.find("@PREFIX@"), std::string::npos);
    EXPECT_EQ(page.find("see README"), std::string::npos);
}

// Shows that the installed binary needs nothing from the source or build folder at run time. The
// temporary folders have to lie outside both, or the script could not reach the binary or its
// output.
TEST_F(Installed, RunsFromAnyFolderWithTheSourceAndBuildFoldersOutOfReach) {
    // A trial run of the same options: -r maps the user to root in a new user namespace, which is
    // what permits mounting in the new mount namespace of -m. Some machines forbid this, and the
    // test is then skipped rather than failed.
    if (!run("/usr/bin/unshare", {"unshare", "-rm", "true"}).status.succeeded())
        GTEST_SKIP() << "this machine gives no mount namespace to hide the build folder in";
    const testing_support::TempFolder workFolder("duskveil-installed-run");
    const fs::path& work = workFolder.path();
    // Hidden in the order that works when the build folder lies inside the source folder.
    const std::string script = R"sh(set -e
for folder in "$1" "$2"; do mount -t tmpfs none "$folder"; done
test -z "$(ls -A "$2")"
cd /
"$3" device init --root "$4/device" > "$4/init.txt"
"$3" demo --root "$4/demo-device" --out "$4/pictures" > "$4/demo.txt"
)sh";
    // A sanitizer build reads its leak suppressions from the source folder: they go along.
    std::vector<std::string> environment;
    // LSAN_OPTIONS is a list of name=value pairs separated by colons. Only the suppressions path
    // is rewritten; the other options pass through unchanged.
    if (const char* lsan = std::getenv("LSAN_OPTIONS")) {
        std::string options = lsan;
        std::size_t at = options.find("suppressions=");
        if (at != std::string::npos) {
            std::size_t end = options.find(':', at);
            // 13 is the length of "suppressions=". With "suppressions=/src/a.supp:x=1", at is 0
            // and end is 24, so 24 - 0 - 13 = 11 characters are taken: "/src/a.supp". When the
            // option is the last one, end is npos and the rest of the string is the path.
            fs::path file = options.substr(at + 13, end == std::string::npos ? end : end - at - 13);
            fs::copy_file(file, work / "lsan.supp");
            options.replace(at + 13, file.string().size(), (work / "lsan.supp").string());
        }
        environment.push_back("LSAN_OPTIONS=" + options);
    }
    // After -c and the script, "sh" becomes $0, so $1 is the build folder, $2 the source folder,
    // $3 the binary and $4 the work folder. Mounting over the source folder first would hide a
    // build folder inside it, and the second mount would find no such folder. set -e ends the
    // script at the first failing command, so the exit status speaks for all the steps.
    ProgramRun hidden = run("/usr/bin/unshare",
                            {"unshare", "-rm", "/bin/sh", "-c", script, "sh", BUILD_FOLDER,
                             SOURCE_FOLDER, installed("/usr/bin/duskveil").string(), work.string()},
                            environment);
    EXPECT_TRUE(hidden.status.succeeded()) << hidden.status.describe() << "\n" << hidden.errors;
    // The work folder is outside the hidden ones and on the ordinary file system, so what the
    // script wrote there is still present after its mount namespace has gone.
    EXPECT_TRUE(
        fs::exists(work / "device/Library/MobileSubstrate/DynamicLibraries/Duskveil.dylib"));
    EXPECT_TRUE(fs::exists(work / "device/var/lib/dpkg/info/com.kestrane.duskveil.list"));
    EXPECT_TRUE(fs::exists(work / "device/usr/bin/killall"));
    EXPECT_TRUE(fs::exists(work / "pictures/contact-sheet.png"));
    // The script sends standard output into files, so the demo's table is read from demo.txt;
    // hidden.output does not have it.
    std::ifstream demo(work / "demo.txt");
    std::string table((std::istreambuf_iterator<char>(demo)), {});
    EXPECT_NE(table.find("MKMapView"), std::string::npos) << table;
}

// Calls the completion function the way bash would, by filling COMP_WORDS and COMP_CWORD and
// reading COMPREPLY, so no interactive shell is needed.
TEST_F(Installed, BashCompletesSubcommandsOptionsAndFolders) {
    const testing_support::TempFolder foldersFolder("duskveil-completion");
    const fs::path& folders = foldersFolder.path();
    fs::create_directory(folders / "device-a");
    struct Case {
        std::vector<std::string> words;  // the last is the word being completed
        std::vector<std::string> offered;
    };
    // An empty last word stands for a cursor after a space, where everything possible at that
    // place is offered. The last case shows that an unknown subcommand still gets its options
    // completed.
    const Case cases[] = {
        {{"dev"}, {"device"}},
        {{"de"}, {"demo", "device"}},
        {{"device", ""}, {"init", "install-app", "install-package", "noctis", "remove-package"}},
        {{"device", "install-package", "--r"}, {"--root"}},
        {{"device", "init", "--root", (folders / "dev").string()},
         {(folders / "device-a").string()}},
        {{"bogus", "--h"}, {"--help"}},
    };
    for (const Case& c : cases) {
        std::string words = "duskveil";
        for (const std::string& w : c.words) words += " '" + w + "'";
        // COMP_WORDS begins with the command itself, so the number of typed words is also the
        // index of the last one: for {"device", ""} the array is (duskveil 'device' '') and
        // COMP_CWORD is 2. The single quotes keep the empty word in place, and mean that a case
        // must not contain a single quote.
        std::string script = "source \"$1\"; COMP_WORDS=(" + words +
                             "); COMP_CWORD=" + std::to_string(c.words.size()) +
                             "; _duskveil duskveil; printf '%s\\n' \"${COMPREPLY[@]}\" | sort";
        ProgramRun completion =
            run("/bin/bash",
                {"bash", "-c", script, "bash",
                 installed("/usr/share/bash-completion/completions/duskveil").string()},
                {"PATH=" + installed("/usr/bin").string() + ":/usr/bin:/bin"});
        // Words offered beyond those named are fine (a subcommand added later), as long as
        // each one completes the word typed.
        expectOffered(completion, c.offered, words);
        // rfind with position 0 can match only at the start, so this tests for a prefix. An empty
        // typed word is a prefix of everything.
        for (const std::string& g : offeredWords(completion))
            EXPECT_EQ(g.rfind(c.words.back(), 0), 0u) << words << " offered " << g;
    }
}

// Runs the completion file with zsh's helper functions replaced. Arrays in zsh count from 1, so
// CURRENT=$#words points at the last word, the one being completed.
TEST_F(Installed, ZshCompletesSubcommandsOptionsAndFolders) {
    if (!fs::exists("/usr/bin/zsh"))
        GTEST_SKIP() << "zsh is not installed (scripts/setup.sh installs it)";
    // zsh's completion builtins, standing in as printers: what the function offers is what
    // they are handed (zsh itself then keeps the entries that match the word typed).
    const std::string harness = R"zsh(
compadd() { while [[ $1 == -* && $1 != -- ]]; do shift; done; [[ $1 == -- ]] && shift; print -rl -- "$@"; }
_describe() { print -rl -- ${(P)${@[-1]}}; }
_files() { print -- "<files>"; }
_directories() { print -- "<directories>"; }
complete_words() { words=(duskveil "$@"); CURRENT=$#words; PREFIX=$words[-1]; source "$completion"; }
completion=$1; shift
complete_words "$@"
)zsh";
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> offered;
    };
    const Case cases[] = {
        {{"de"},
         {"demo:The main job: every map app on a simulated device, through day, night and Noctis",
          "device:Lay out and change the simulated device"}},
        {{"device", ""},
         {"init:Lay out a device root with everything installed",
          "install-package:Install a .deb package into the device, as the device's dpkg does",
          "remove-package:Remove an installed package and its files from the device"}},
        {{"device", "remove-package", "--"}, {"--root", "--help", "-h"}},
        {{"device", "init", "--root", ""}, {"<directories>"}},
        {{"device", "install-package", ""}, {"<files>"}},
    };
    for (const Case& c : cases) {
        // -f skips the user's startup files, which could change the result. The second "zsh" is $0
        // and the completion file $1; the harness shifts the file off, so only the typed words
        // reach complete_words.
        std::vector<std::string> argv = {
            "zsh", "-fc", harness, "zsh",
            installed("/usr/share/zsh/site-functions/_duskveil").string()};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        ProgramRun completion = run("/usr/bin/zsh", argv,
                                    {"PATH=" + installed("/usr/bin").string() + ":/usr/bin:/bin"});
        expectOffered(completion, c.offered, c.words.back());
    }
}

// Completion that knows the device: its apps, its settings rows, its domains, from the root
// on the line or in $DUSKVEIL_ROOT; fixed values; help topics; each option once.
class InstalledDevice : public Installed {
  protected:
    void SetUp() override {
        Installed::SetUp();
        // Made anew for each test, unlike the installation, so an app installed by one test does
        // not appear in another's offers.
        rootFolder_.emplace("duskveil-completion-root");
        root_ = rootFolder_->path() / "device";
        ASSERT_TRUE(run(installed("/usr/bin/duskveil").string(),
                        {"duskveil", "device", "init", "--root", root_.string()})
                        .status.succeeded());
        // Gives the device a defaults domain with a known name, which the "defaults read" case
        // expects to be offered.
        ASSERT_TRUE(run(installed("/usr/bin/duskveil").string(),
                        {"duskveil", "defaults", "write", "com.example.tool", "k", "v", "--root",
                         root_.string()})
                        .status.succeeded());
    }
    // Completes the typed words as the bash test above does, but with DUSKVEIL_ROOT naming this
    // test's device, so that lines without --root have a device to ask.
    ProgramRun bash(const std::vector<std::string>& typed) const {
        std::string words = "duskveil";
        for (const std::string& w : typed) words += " '" + w + "'";
        const std::string script = "source \"$1\"; COMP_WORDS=(" + words +
                                   "); COMP_CWORD=" + std::to_string(typed.size()) +
                                   "; _duskveil duskveil; printf '%s\\n' \"${COMPREPLY[@]}\"";
        return run("/bin/bash",
                   {"bash", "-c", script, "bash",
                    installed("/usr/share/bash-completion/completions/duskveil").string()},
                   {"PATH=" + installed("/usr/bin").string() + ":/usr/bin:/bin",
                    "DUSKVEIL_ROOT=" + root_.string()});
    }
    std::optional<testing_support::TempFolder> rootFolder_;
    fs::path root_;
};

// One table serves both shells, so an entry added to it has to hold for bash and for zsh.
struct DeviceCase {
    std::vector<std::string> words;  // the last is the word being completed
    std::vector<std::string> offered;
    std::vector<std::string> notOffered;
};

// The root is a parameter because one case names it on the line; the others rely on DUSKVEIL_ROOT.
// Some pairs differ in one word to show a distinction: "Follow on Twitter" is offered to settings
// tap but not to settings set, and --json is left out once the line has it.
std::vector<DeviceCase> deviceCases(const std::string& root) {
    const std::vector<DeviceCase> cases = {
        {{"app", "attach", "com.apple.M"}, {"com.apple.Maps"}, {"com.google.Maps"}},
        {{"--root", root, "screenshot", ""}, {"com.apple.Maps", "com.mapbox.MapboxApp"}, {}},
        {{"settings", "get", "ena"}, {"enabled"}, {}},
        {{"settings", "set", "Fol"}, {"Follow Noctis"}, {"Follow on Twitter"}},
        {{"settings", "tap", "Fol"}, {"Follow Noctis", "Follow on Twitter"}, {}},
        {{"settings", "set", "enabled", ""}, {"on", "off"}, {}},
        {{"device", "noctis", ""}, {"absent", "off", "on"}, {}},
        {{"plist", "convert", "a.plist", "--format", ""}, {"xml1", "binary1", "json"}, {}},
        {{"defaults", "read", "com.ex"}, {"com.example.tool"}, {}},
        {{"help", "sett"}, {"settings"}, {}},
        {{"help", "settings", ""}, {"show", "get", "set", "tap"}, {"device"}},
        {{"log", "--json", "--"}, {"--follow", "--since", "--root"}, {"--json"}},
    };
    return cases;
}

TEST_F(InstalledDevice, BashOffersWhatTheDeviceHoldsAndEachOptionOnce) {
    for (const DeviceCase& c : deviceCases(root_.string())) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        const ProgramRun completion = bash(c.words);
        expectOffered(completion, c.offered, c.words.back());
        const std::vector<std::string> got = offeredWords(completion);
        for (const std::string& word : c.notOffered)
            EXPECT_EQ(std::find(got.begin(), got.end(), word), got.end()) << word;
        // Counting over the whole list finds repeats that are not next to each other. The single
        // empty word of a completion without offers passes as well.
        for (const std::string& word : got)
            EXPECT_EQ(std::count(got.begin(), got.end(), word), 1) << word << " offered twice";
    }
    // Of another root than $DUSKVEIL_ROOT's, when the line names one: an app installed there.
    ASSERT_TRUE(run(installed("/usr/bin/duskveil").string(),
                    {"duskveil", "device", "install-app", "Tweetbot", "--scheme", "tweetbot",
                     "--root", root_.string()})
                    .status.succeeded());
    // Only the temporary folder exists; the "none" below it is never created, so that root has no
    // device.
    const testing_support::TempFolder other("duskveil-completion-other");
    expectOffered(bash({"--root", root_.string(), "app", "launch", "com.ex"}),
                  {"com.example.tweetbot"}, "--root");
    // With nothing to offer, the one empty line from printf is the only word allowed.
    // DUSKVEIL_ROOT still names a device with apps, so this also shows that a --root on the line
    // wins over it.
    for (const std::string& word :
         offeredWords(bash({"--root", (other.path() / "none").string(), "app", "launch", "com."})))
        EXPECT_EQ(word, "") << "a root without a device offers no app";
}

TEST_F(InstalledDevice, ZshOffersWhatTheDeviceHolds) {
    if (!fs::exists("/usr/bin/zsh"))
        GTEST_SKIP() << "zsh is not installed (scripts/setup.sh installs it)";
    // Here _describe prints just the part before the first colon, "set" out of "set:...", so that
    // the names in the shared table match without their descriptions.
    const std::string harness = R"zsh(
compadd() { while [[ $1 == -* && $1 != -- ]]; do shift; done; [[ $1 == -- ]] && shift; print -rl -- "$@"; }
_describe() { local entry; for entry in ${(P)${@[-1]}}; do print -r -- ${entry%%:*}; done; }
_files() { print -- "<files>"; }
_directories() { print -- "<directories>"; }
complete_words() { words=(duskveil "$@"); CURRENT=$#words; PREFIX=$words[-1]; source "$completion"; }
completion=$1; shift
complete_words "$@"
)zsh";
    for (const DeviceCase& c : deviceCases(root_.string())) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        std::vector<std::string> argv = {
            "zsh", "-fc", harness, "zsh",
            installed("/usr/share/zsh/site-functions/_duskveil").string()};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        const ProgramRun completion =
            run("/usr/bin/zsh", argv,
                {"PATH=" + installed("/usr/bin").string() + ":/usr/bin:/bin",
                 "DUSKVEIL_ROOT=" + root_.string()});
        expectOffered(completion, c.offered, c.words.back());
        const std::vector<std::string> got = offeredWords(completion);
        // The harness does not filter by the typed word, so an unwanted word must already be
        // missing from what the completion function hands over.
        for (const std::string& word : c.notOffered)
            EXPECT_EQ(std::find(got.begin(), got.end(), word), got.end()) << word;
    }
}

}  // namespace
