// `duskveil launch` as a real process on a fresh device: the protocol over its pipes.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sim/device/child_process.h"
#include "sim/device/process_table.h"
#include "tests/fixtures/required.h"
#include "tests/sim/temp_root.h"

namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// Both pipes belong to the child process held in process_, so a test talks to the app in turns:
// one line out, one reply line back. Each test declares its TempRoot before this object, so the
// root exists when the app is spawned and the app is destroyed before the root.
class LaunchedApp {
  public:
    explicit LaunchedApp(const std::string& bundleId) : process_(start(bundleId)) {}

    // Waits up to ten seconds for the reply. When none comes, the text returned is no JSON:
    // request() then throws a parse error, while a comparison with an expected reply fails and
    // shows it.
    std::string answer(const std::string& line) {
        EXPECT_TRUE(process_.write(line + "\n"));
        return process_.readLine(10s).value_or("(no answer)");
    }
    json request(const std::string& line) { return json::parse(answer(line)); }
    sim::ChildProcess& process() { return process_; }

  private:
    static sim::ChildProcess start(const std::string& bundleId) {
        sim::SpawnOptions options;
        options.standardInput = sim::stream::Pipe{};
        options.standardOutput = sim::stream::Pipe{};
        return testing_support::required(
            sim::ChildProcess::spawn(DUSKVEIL_BINARY, {"duskveil", "launch", bundleId}, options));
    }
    sim::ChildProcess process_;
};

TEST(Launch, ServesTheLineProtocolAndGoesOnAfterBadLines) {
    sim::testing::TempRoot root;
    LaunchedApp maps("com.apple.Maps");
    // Comparing whole replies as text also pins the order of the keys and the absence of spaces;
    // replies with more in them are parsed instead.
    EXPECT_EQ(maps.answer("new MKMapView"), R"({"ok":true,"id":"v1"})");
    EXPECT_EQ(maps.answer("send v1 _setShowsNightMode: YES"), R"({"ok":true,"result":null})");
    EXPECT_EQ(maps.answer("send v1 showsNightMode"), R"({"ok":true,"result":true})");
    json state = maps.request("state v1")["state"];
    EXPECT_EQ(state["class"], "MKMapView");
    EXPECT_EQ(state["showsNightMode"], true);
    EXPECT_EQ(maps.answer("hooked MKMapView layoutSubviews"), R"({"ok":true,"hooked":false})")
        << "Duskveil is not switched on for Maps on a fresh device";

    json bad = maps.request("send v1 showsNightMode: 3 4");
    EXPECT_EQ(bad["ok"], false);
    EXPECT_TRUE(bad["error"].is_string());
    // If the cut-off rest of this line were read as a further line, the next request would get the
    // reply to that rest instead of its own.
    EXPECT_EQ(maps.request(std::string(100000, 'x'))["error"], "the line is too long");
    EXPECT_EQ(maps.request("new GMSMapView")["error"], "no class named GMSMapView")
        << "Maps carries MapKit only";

    std::string picture = (root.path() / "maps.png").string();
    json drawn = maps.request("snapshot v1 \"" + picture + "\"");
    EXPECT_EQ(drawn["ok"], true) << drawn;
    EXPECT_EQ(drawn["palette"], "night");
    EXPECT_TRUE(std::filesystem::file_size(picture) > 1000);
    EXPECT_EQ(maps.request("snapshot v1 /no/such/folder/x.png")["ok"], false);

    // Equality with a one-element list rules out a second process of that name as well as a
    // missing one.
    EXPECT_EQ(sim::findProcesses(root.runFolder(), "Maps"),
              std::vector<pid_t>{maps.process().pid()})
        << "the app is in the device's process table under its executable's name";
    // The reply to quit comes first and the exit after it, so the exit is waited for before the
    // table is looked at again.
    EXPECT_EQ(maps.answer("quit"), R"({"ok":true})");
    auto end = maps.process().waitFor(10s);
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->succeeded());
    EXPECT_TRUE(sim::findProcesses(root.runFolder(), "Maps").empty());
}

// Whether the process has the text stack's libraries mapped.
bool mapsTextStack(pid_t pid) {
    // The kernel lists each mapped file of a process here with its path, so a library shows up by
    // its file name.
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string all((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    // An empty read would look like a process without the libraries, and the check that expects
    // them absent would pass for nothing.
    EXPECT_FALSE(all.empty());
    return all.find("libpango") != std::string::npos ||
           all.find("libduskveil_text") != std::string::npos;
}

// An app loads pango and the fonts only when it first draws text, not when it starts or shows
// its maps.
TEST(Launch, TheTextStackIsLoadedOnlyWhenTextIsDrawn) {
    sim::testing::TempRoot root;
    LaunchedApp maps("com.apple.Maps");
    EXPECT_EQ(maps.answer("new MKMapView"), R"({"ok":true,"id":"v1"})");
    EXPECT_EQ(maps.answer("send v1 layoutSubviews"), R"({"ok":true,"result":null})");
    // Taken before the snapshot, this shows that creating and laying out a map loads neither
    // library; without it the check after the snapshot would prove little.
    EXPECT_FALSE(mapsTextStack(maps.process().pid()));
    std::string picture = (root.path() / "maps.png").string();
    ASSERT_EQ(maps.request("snapshot v1 \"" + picture + "\"")["ok"], true);
    EXPECT_TRUE(mapsTextStack(maps.process().pid())) << "the map's labels are text";
    EXPECT_EQ(maps.answer("quit"), R"({"ok":true})");
}

// A snapshot replaces its file whole and only when it is a regular file or nothing yet: a FIFO
// there once hung the app, and a link there was written through.
TEST(Launch, SnapshotReplacesOnlyARegularFileAndAnswersEveryOtherClearly) {
    namespace fs = std::filesystem;
    sim::testing::TempRoot root;
    const fs::path folder = root.path() / "pictures";
    fs::create_directories(folder / "folder.png");
    ASSERT_EQ(::mkfifo((folder / "fifo.png").c_str(), 0600), 0);
    std::ofstream(folder / "victim.txt") << "keep";
    fs::create_symlink(folder / "victim.txt", folder / "link.png");
    std::ofstream(folder / "old.png") << "an older picture";
    LaunchedApp maps("com.apple.Maps");
    ASSERT_EQ(maps.answer("new MKMapView"), R"({"ok":true,"id":"v1"})");
    // A refusal of null means the picture is drawn. link.png is expected to end as a regular file
    // because the snapshot takes the place of the link itself.
    const struct {
        const char* file;
        const char* refusal;  // none: drawn
        fs::file_type typeAfter;
    } cases[] = {
        {"fifo.png", "is a FIFO, not a regular file", fs::file_type::fifo},
        {"folder.png", "is a folder, not a regular file", fs::file_type::directory},
        {"link.png", nullptr, fs::file_type::regular},
        {"old.png", nullptr, fs::file_type::regular},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path path = folder / c.file;
        // Parsed without exceptions, so the "(no answer)" text of a timeout becomes a discarded
        // value and fails with a message of its own.
        const json answer = json::parse(maps.answer("snapshot v1 \"" + path.string() + "\""),
                                        nullptr, /*allow_exceptions=*/false);
        ASSERT_FALSE(answer.is_discarded()) << "no answer: the app hangs";
        EXPECT_EQ(answer["ok"], c.refusal == nullptr) << answer;
        if (c.refusal) {
            EXPECT_NE(answer["error"].get<std::string>().find(c.refusal), std::string::npos)
                << answer;
        } else {
            EXPECT_GT(fs::file_size(path), 1000u);
        }
        // symlink_status does not follow links: status would report a regular file for link.png
        // even if it were still a link to victim.txt.
        EXPECT_EQ(fs::symlink_status(path).type(), c.typeAfter);
    }
    std::ifstream victim(folder / "victim.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "keep")
        << "written through the link";
    EXPECT_EQ(maps.answer("quit"), R"({"ok":true})");
}

TEST(Launch, PhotosLoadsPlacesKitWhenItFirstShowsPlaces) {
    sim::testing::TempRoot root;
    LaunchedApp photos("com.apple.mobileslideshow");
    // The order matters: this asks before the first places view is made, and new is what brings
    // the class in.
    EXPECT_EQ(photos.request("hooked PXPlacesMapView layoutSubviews")["ok"], false)
        << "the places map is not in the process before PlacesKit is loaded";
    EXPECT_EQ(photos.answer("new PXPlacesMapView"), R"({"ok":true,"id":"v1"})");
    EXPECT_EQ(photos.request("state v1")["state"]["class"], "PXPlacesMapView");
}

TEST(Launch, AnUnknownAppDoesNotStart) {
    sim::testing::TempRoot root;
    LaunchedApp nobody("com.example.nobody");
    auto end = nobody.process().waitFor(10s);
    // end is empty if the process still runs after ten seconds, so it is checked before it is
    // read.
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 1);
}

}  // namespace
