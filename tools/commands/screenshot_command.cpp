// duskveil screenshot BUNDLE_ID OUT.png: the app's screen as its next frame draws it (`-`
// writes the PNG to standard output), as `simctl io screenshot` does.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "sim/live/app_link.h"
#include "tools/commands/command.h"

namespace tools {

namespace {

namespace fs = std::filesystem;

// A file name of our own for the picture on its way to standard output, removed with it.
class TemporaryPicture {
  public:
    TemporaryPicture() {
        std::string pattern = (fs::temp_directory_path() / "duskveil-screen-XXXXXX").string();
        if (::mkdtemp(pattern.data())) folder_ = pattern;
    }
    TemporaryPicture(const TemporaryPicture&) = delete;
    TemporaryPicture& operator=(const TemporaryPicture&) = delete;
    ~TemporaryPicture() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    bool made() const { return !folder_.empty(); }
    fs::path file() const { return folder_ / "screen.png"; }

  private:
    fs::path folder_;
};

Outcome copyToStdout(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        if (std::fwrite(chunk, 1, static_cast<std::size_t>(in.gcount()), stdout) !=
            static_cast<std::size_t>(in.gcount()))
            return failure("cannot write the picture to standard output");
    }
    if (std::fflush(stdout) != 0) return failure("cannot write the picture to standard output");
    return kSuccess;
}

Outcome screenshotCommand(const std::string& bundleId, const std::string& out) {
    Result<sim::live::AppLink> link = sim::live::AppLink::toApp(bundleId);
    if (!link) return std::move(link).error();
    if (out == "-") {
        TemporaryPicture picture;
        if (!picture.made()) return failure("cannot make a temporary folder for the picture");
        Result<nlohmann::json> drawn =
            link->require("screenshot " + sim::live::quoted(picture.file().string()));
        if (!drawn) return std::move(drawn).error();
        return copyToStdout(picture.file());
    }
    fs::path target = fs::absolute(out);
    Result<nlohmann::json> drawn =
        link->require("screenshot " + sim::live::quoted(target.string()));
    if (!drawn) return std::move(drawn).error();
    std::printf("%s: %d map(s), mean luminance %.3f\n", target.c_str(), drawn->value("maps", 0),
                drawn->value("luminance", 0.0));
    return kSuccess;
}

}  // namespace

void addScreenshotCommand(CLI::App& app) {
    auto bundleId = std::make_shared<std::string>();
    auto out = std::make_shared<std::string>();
    CLI::App* screenshot = app.add_subcommand(
        "screenshot", "The app's screen as its next frame draws it, every map labelled, as PNG");
    screenshot->add_option("bundle_id", *bundleId, "The app's bundle identifier")->required();
    screenshot->add_option("out", *out, "The PNG file to write, or - for standard output")
        ->required();
    setExample(*screenshot, "duskveil screenshot com.google.Maps google.png");
    setAction(*screenshot, {.device = DeviceUse::Existing},
              [bundleId, out] { return screenshotCommand(*bundleId, *out); });
}

}  // namespace tools
