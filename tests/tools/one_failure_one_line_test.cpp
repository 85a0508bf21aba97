// One failure, one line: a failing run of every command of `duskveil` ends with exit status 1
// (2 for a predicate, whose 1 means "no") and says why in exactly one line on stderr, the
// reasons of the layers below folded into it instead of printed on the way up. Each command
// of the tree has a row: a command added without one fails the walk below.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim/device/child_process.h"
#include "tests/fixtures/required.h"
#include "tests/fixtures/temp_folder.h"
#include "tests/sim/temp_root.h"
#include "tests/tools/command_walk.h"

namespace {

namespace fs = std::filesystem;

// A root path that holds no device: commands that need one refuse it.
const std::string kNoDevice = "/nonexistent/duskveil-root";

struct FailingRun {
    std::vector<std::string> args;
    // Standard output goes to /dev/full: for a command that no input makes fail, the failure
    // of its own output is what it must report.
    bool outputFull = false;
};

// One failing invocation per command, by the command's words. The device root is laid out and
// not booted, so that a command fails on what it is asked, not on a missing device, wherever
// one can; the others are given a root that holds none.
const std::map<std::string, FailingRun>& failingRuns() {
    static const std::map<std::string, FailingRun> runs = {
        {"device init", {{"device", "init", "--root", "/dev/null/inside-a-device"}}},
        {"device erase", {{"device", "erase", "--root", kNoDevice}}},
        {"device install-app",
         {{"device", "install-app", "Nope", "--scheme", "nope", "--root", kNoDevice}}},
        {"device remove-app", {{"device", "remove-app", "com.nobody.Nothing"}}},
        {"device noctis", {{"device", "noctis", "on", "--root", kNoDevice}}},
        {"device install-package", {{"device", "install-package", "/nonexistent/package.deb"}}},
        {"device remove-package", {{"device", "remove-package", "com.nobody.package"}}},
        {"device boot", {{"device", "boot", "com.nobody.Nothing"}}},
        {"device shutdown", {{"device", "shutdown"}}},
        {"device status", {{"device", "status", "--root", kNoDevice}}},
        {"color info", {{"color", "info", "#FFFFFF"}, true}},
        {"md5", {{"md5", "--file", "/nonexistent/text"}}},
        {"settings show", {{"settings", "show", "--root", kNoDevice}}},
        {"settings get", {{"settings", "get", "No Such Row"}}},
        {"settings set", {{"settings", "set", "No Such Row", "true"}}},
        {"settings tap", {{"settings", "tap", "No Such Row"}}},
        {"boot", {{"boot", "com.nobody.Nothing"}}},
        {"backboardd", {{"backboardd", "--root", kNoDevice}}},
        {"launch", {{"launch", "com.nobody.Nothing"}}},
        {"demo", {{"demo", "--out", "/dev/null/inside-a-device"}}},
        {"notify post", {{"notify", "post", "com.example.note", "--root", kNoDevice}}},
        {"notify watch", {{"notify", "watch", "com.example.note", "--root", kNoDevice}}},
        {"image colors", {{"image", "colors", "/nonexistent/in.png"}}},
        {"image average", {{"image", "average", "/nonexistent/in.png"}}},
        {"image is-light", {{"image", "is-light", "/nonexistent/in.png"}}},
        {"image is-all-white", {{"image", "is-all-white", "/nonexistent/in.png"}}},
        {"image has-alpha", {{"image", "has-alpha", "/nonexistent/in.png"}}},
        {"image same", {{"image", "same", "/nonexistent/a.png", "/nonexistent/b.png"}}},
        {"image round",
         {{"image", "round", "/nonexistent/in.png", "/nonexistent/out.png", "--radius", "2"}}},
        {"image scale",
         {{"image", "scale", "/nonexistent/in.png", "/nonexistent/out.png", "--size", "2x2"}}},
        {"image tint",
         {{"image", "tint", "/nonexistent/in.png", "/nonexistent/out.png", "--color", "#FF0000"}}},
        {"image remove-white",
         {{"image", "remove-white", "/nonexistent/in.png", "/nonexistent/out.png"}}},
        {"image swatch", {{"image", "swatch", "--color", "#0000FF", "--size", "2x2", "-"}, true}},
        {"image fill", {{"image", "fill", "--color", "#0000FF", "--bounds", "0,0,2,2", "-"}, true}},
        {"image diff",
         {{"image", "diff", "/nonexistent/a.png", "/nonexistent/b.png", "/nonexistent/d.png"}}},
        {"defaults read", {{"defaults", "read", "com.nobody.domain"}}},
        {"defaults write",
         {{"defaults", "write", "com.nobody.domain", "key", "-int", "1", "--root", kNoDevice}}},
        {"defaults read-type", {{"defaults", "read-type", "com.nobody.domain", "key"}}},
        {"defaults domains", {{"defaults", "domains", "--root", kNoDevice}}},
        {"defaults delete", {{"defaults", "delete", "com.nobody.domain"}}},
        {"plist print", {{"plist", "print", "/nonexistent/file.plist"}}},
        {"plist lint", {{"plist", "lint", "/nonexistent/file.plist"}}},
        {"plist convert", {{"plist", "convert", "--format", "xml1", "/nonexistent/file.plist"}}},
        {"app attach", {{"app", "attach", "com.apple.Maps"}}},
        {"app send", {{"app", "send", "com.apple.Maps", "status"}}},
        {"app launch", {{"app", "launch", "com.apple.Maps"}}},
        {"app terminate", {{"app", "terminate", "com.apple.Maps"}}},
        {"app state", {{"app", "state", "com.apple.Maps"}}},
        {"apps", {{"apps", "--root", kNoDevice}}},
        {"screenshot", {{"screenshot", "com.apple.Maps", "/nonexistent/shot.png"}}},
        {"record", {{"record", "com.apple.Maps", "/nonexistent/screen.webp", "--seconds", "1"}}},
        {"openurl", {{"openurl", "nosuchscheme://somewhere"}}},
        {"log", {{"log", "--root", kNoDevice}}},
        {"console", {{"console", "--root", kNoDevice}}},
        {"map style", {{"map", "style", "/nonexistent/style.json", "/nonexistent/out.png"}}},
        {"help", {{"help", "settings"}, true}},
    };
    return runs;
}

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Ended {
    std::optional<sim::ExitStatus> status;  // none: still running after the limit (then killed)
    std::string err;
};

Ended runFailing(const FailingRun& run, const fs::path& scratch) {
    sim::SpawnOptions options;
    options.standardInput = sim::stream::Discard{};
    options.standardOutput = sim::stream::File{run.outputFull ? "/dev/full" : scratch / "out"};
    options.standardError = sim::stream::File{scratch / "err"};
    std::vector<std::string> argv{"duskveil"};
    argv.insert(argv.end(), run.args.begin(), run.args.end());
    sim::ChildProcess tool =
        testing_support::required(sim::ChildProcess::spawn(DUSKVEIL_TOOL_PATH, argv, options));
    Ended ended;
    ended.status = tool.waitFor(std::chrono::seconds(60));
    ended.err = contentOf(scratch / "err");
    return ended;
}

TEST(OneFailureOneLine, EveryCommandHasAFailingRunInTheTable) {
    std::set<std::string> walked;
    for (const tools::testing::WalkedCommand& command : tools::testing::everyCommand()) {
        walked.insert(command.name());
        EXPECT_TRUE(failingRuns().contains(command.name()))
            << "`duskveil " << command.name() << "` has no failing run in this test's table";
    }
    ASSERT_GT(walked.size(), 40u) << "the walk found the commands";
    for (const auto& [name, run] : failingRuns()) {
        EXPECT_TRUE(walked.contains(name))
            << "a row for `duskveil " << name << "`, which is no command (renamed or removed?)";
    }
}

TEST(OneFailureOneLine, AFailingRunOfEveryCommandEndsWithItsStatusAndSaysWhyInOneLine) {
    sim::testing::TempRoot root;
    for (const tools::testing::WalkedCommand& command : tools::testing::everyCommand()) {
        const auto row = failingRuns().find(command.name());
        if (row == failingRuns().end()) continue;  // the walk above names it
        SCOPED_TRACE("duskveil " + command.name());
        testing_support::TempFolder scratch("duskveil-failing");
        const Ended ended = runFailing(row->second, scratch.path());
        ASSERT_TRUE(ended.status) << "still running after a minute";
        const int expected = command.traits.predicate ? 2 : 1;
        EXPECT_EQ(ended.status->signal, 0) << ended.status->describe();
        EXPECT_EQ(ended.status->code, expected) << ended.err;
        EXPECT_EQ(std::count(ended.err.begin(), ended.err.end(), '\n'), 1) << ended.err;
        EXPECT_TRUE(ended.err.ends_with("\n")) << ended.err;
        EXPECT_TRUE(ended.err.starts_with("duskveil")) << "said by the command line: " << ended.err;
        EXPECT_GT(ended.err.size(), std::string("duskveil: \n").size()) << "a reason is given";
        EXPECT_EQ(ended.err.find("(see `duskveil help"), std::string::npos)
            << "a failure of the run, not a usage error of the row: " << ended.err;
    }
}

}  // namespace
