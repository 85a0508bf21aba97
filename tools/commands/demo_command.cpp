// duskveil demo: the main job (`make demo`). Runs the whole product on a simulated device,
// prints what every map did, and writes day and night pictures and a contact sheet.
#include <stdlib.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/device/device_root.h"
#include "sim/demo/app_connection.h"
#include "sim/demo/demo_run.h"
#include "sim/device/child_process.h"
#include "sim/device/device_layout.h"
#include "tools/cli/terminal_color.h"
#include "tools/commands/command.h"
#include "tools/commands/demo_folder.h"
#include "tools/commands/json_output.h"

namespace tools {

namespace {

namespace fs = std::filesystem;

struct DemoArguments {
    std::string out;
    bool keepRoot = false;
};

// Removes a folder when the scope ends, however it ends; an empty path is left alone.
class RemovedAtEnd {
  public:
    explicit RemovedAtEnd(fs::path path) : path_(std::move(path)) {}
    RemovedAtEnd(const RemovedAtEnd&) = delete;
    RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;
    ~RemovedAtEnd() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }

  private:
    fs::path path_;
};

Result<fs::path> freshFolder() {
    std::string pattern = (fs::temp_directory_path() / "duskveil-demo-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return failure("cannot make a temporary folder for the demo");
    return fs::path(pattern);
}

Json lookJson(const sim::demo::MapLookSeen& look) {
    return Json{{"state", look.state},
                {"palette", look.palette},
                {"inverted", look.inverted},
                {"dark", look.dark()}};
}

void printJsonTable(const sim::demo::DemoResult& result, const fs::path& out) {
    Json rows = Json::array();
    for (const auto& row : result.rows) {
        rows.push_back(Json{{"app", row.bundleId},
                            {"class", row.mapClass},
                            {"hooked", row.hooked},
                            {"day", lookJson(row.day)},
                            {"night", lookJson(row.night)},
                            {"noctisOff", lookJson(row.noctisOff)},
                            {"noctisOn", lookJson(row.noctisOn)},
                            {"dayLuminance", row.dayLuminance},
                            {"nightLuminance", row.nightLuminance},
                            {"dayPicture", row.dayPicture.string()},
                            {"nightPicture", row.nightPicture.string()},
                            {"followed", row.followed()},
                            {"verdict", sim::demo::verdictText(row.verdict())}});
    }
    printJson(Json{{"rows", rows},
                   {"contactSheet", result.contactSheet.string()},
                   {"pictures", out.string()},
                   {"allFollowed", result.allFollowed()}});
}

std::string lookText(const sim::demo::MapLookSeen& look) {
    return look.dark() ? "night" : "day";
}

// What the app was told by day and by night, said once when both name the same property:
// "showsNightMode: NO -> YES".
std::string stateChange(const std::string& day, const std::string& night) {
    const std::size_t equals = day.find(" = ");
    if (equals != std::string::npos && night.starts_with(day.substr(0, equals + 3)))
        return day.substr(0, equals) + ": " + day.substr(equals + 3) + " -> " +
               night.substr(equals + 3);
    return day + " -> " + night;
}

// The followed column: yes, NO, or "-" for a map the product does not darken.
std::string followedText(const sim::demo::DemoRow& row) {
    switch (row.verdict()) {
        case sim::demo::Verdict::Followed:
            return "yes";
        case sim::demo::Verdict::NotDarkenedByProduct:
            return "-";
        case sim::demo::Verdict::DidNotFollow:
            break;
    }
    return "NO";
}

// What the app was told, or for a map the product does not darken, that it does not.
std::string toldText(const sim::demo::DemoRow& row) {
    if (row.verdict() == sim::demo::Verdict::NotDarkenedByProduct)
        return std::string(sim::demo::verdictText(row.verdict())) +
               ": the hook table does not list its class";
    return stateChange(row.day.state, row.night.state);
}

// The table fits 100 columns: a row per map, and under it, indented, what its app was told.
void printTable(const sim::demo::DemoResult& result) {
    std::vector<std::vector<std::string>> lines = {
        {"app", "class", "Noctis off", "Noctis on", "luminance night/day", "followed"}};
    for (const auto& row : result.rows) {
        char ratio[64];
        std::snprintf(ratio, sizeof ratio, "%.2f / %.2f", row.nightLuminance, row.dayLuminance);
        lines.push_back({row.appName.empty() ? row.bundleId : row.appName, row.mapClass,
                         lookText(row.noctisOff), lookText(row.noctisOn), ratio,
                         followedText(row)});
    }
    std::vector<std::size_t> widths(lines.front().size(), 0);
    for (const auto& line : lines) {
        for (std::size_t i = 0; i < line.size(); ++i)
            widths[i] = std::max(widths[i], line[i].size());
    }
    const std::string indent(widths[0] + 2, ' ');
    std::printf("\n");
    for (std::size_t n = 0; n < lines.size(); ++n) {
        std::string text;
        for (std::size_t i = 0; i < lines[n].size(); ++i) {
            // A map that did not follow stands out on a terminal.
            const bool alarming = n > 0 && lines[n][i] == "NO";
            text += alarm(lines[n][i], alarming && colourOnStdout()) +
                    std::string(widths[i] - lines[n][i].size() + 2, ' ');
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        std::printf("%s\n", text.c_str());
        if (n == 0) {
            std::printf("%s%s\n", indent.c_str(), "what the app was told: by day -> by night");
            std::size_t total = 0;
            for (std::size_t w : widths) total += w + 2;
            std::printf("%s\n", std::string(total - 2, '-').c_str());
            continue;
        }
        const auto& row = result.rows[n - 1];
        std::printf("%s%s\n", indent.c_str(), toldText(row).c_str());
    }
    std::printf("\n");
}

Outcome demoCommand(const DemoArguments& arguments) {
    std::signal(SIGPIPE, SIG_IGN);
    // A refused root was said before the command ran, and before any temporary folder was made.
    // So is an output folder that holds what the demo did not write.
    if (!arguments.out.empty()) {
        if (Status ready = prepareDemoFolder(arguments.out); !ready)
            return std::move(ready).error();
    }
    fs::path folder;
    if (!rootGiven() || arguments.out.empty()) {
        Result<fs::path> fresh = freshFolder();
        if (!fresh) return std::move(fresh).error();
        folder = *fresh;
    }
    fs::path root = rootGiven() ? device::root() : folder / "device";
    fs::path out = arguments.out.empty() ? folder / "pictures" : fs::path(arguments.out);
    // A temporary root is only the demo's: it goes when the demo ends, apps and all, unless
    // asked to stay (the pictures stay in any case). With the pictures elsewhere, so does the
    // temporary folder that held it.
    bool temporaryRoot = !rootGiven() && !arguments.keepRoot;
    RemovedAtEnd removed(!temporaryRoot ? fs::path() : arguments.out.empty() ? root : folder);
    if (sim::Status laid = sim::initDevice(root); !laid) return std::move(laid).error();
    std::fprintf(stderr, "demo: device root %s\n", device::root().c_str());

    sim::demo::DemoOptions options;
    options.program = sim::currentExecutable();
    options.outputFolder = fs::absolute(out);
    options.progress = stderr;  // progress, not data
    Result<sim::demo::DemoResult> ran = sim::demo::runDemo(options);
    // What the run wrote is the demo's own, to be replaced by the next run, even after a fault.
    Status recorded = recordDemoFolder(options.outputFolder);
    if (!ran) return failure("the demo failed: " + ran.error().message);
    if (!recorded) return std::move(recorded).error();
    const sim::demo::DemoResult& result = *ran;
    if (jsonWanted()) {
        printJsonTable(result, options.outputFolder);
    } else {
        printTable(result);
        std::printf("pictures in %s; the contact sheet:\n%s\n", options.outputFolder.c_str(),
                    fs::absolute(result.contactSheet).c_str());
    }
    // A map the product does not darken is reported, and fails nothing.
    if (!result.allFollowed()) return failure("not every app followed night mode (see the table)");
    return kSuccess;
}

}  // namespace

void addDemoCommand(CLI::App& app) {
    auto arguments = std::make_shared<DemoArguments>();
    CLI::App* demo = app.add_subcommand(
        "demo", "The main job: every map app on a simulated device, through day, night and Noctis");
    demo->add_option("--out", arguments->out,
                     "Folder for the pictures: new, empty or an earlier demo's, whose pictures "
                     "are replaced (default: a fresh temporary one)");
    demo->add_flag("--keep-root", arguments->keepRoot,
                   "Keep the temporary device root when the demo ends (default: removed)");
    demo->footer(
        "With --root DIR, the demo lays out its device there instead of in a fresh "
        "temporary folder.\n\nExample:\n  duskveil demo --out /tmp/pictures");
    setAction(*demo, {.device = DeviceUse::LaysOut, .json = true},
              [arguments] { return demoCommand(*arguments); });
}

}  // namespace tools
