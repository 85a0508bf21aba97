// duskveil screenshot BUNDLE_ID OUT.png [--scale N]: the app's phone screen as its next frame
// draws it (`-` writes the PNG to standard output), as `simctl io screenshot` does.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "sim/live/app_link.h"
#include "support/file_descriptor.h"
#include "support/read_file.h"
#include "tools/cli/counted.h"
#include "tools/commands/command.h"

namespace tools {

namespace {

namespace fs = std::filesystem;

// A file name of our own for the picture on its way to standard output, removed with it.
class TemporaryPicture {
  public:
    // mkdtemp replaces the X's in the string itself and creates the folder for this user only. On
    // failure folder_ stays empty, which is what made() reports, so callers must ask it before
    // using file().
    TemporaryPicture() {
        std::string pattern = (fs::temp_directory_path() / "duskveil-screen-XXXXXX").string();
        if (::mkdtemp(pattern.data())) folder_ = pattern;
    }
    // A copy would name the same folder, and the first of the two to be destroyed would remove it
    // under the other.
    TemporaryPicture(const TemporaryPicture&) = delete;
    TemporaryPicture& operator=(const TemporaryPicture&) = delete;
    ~TemporaryPicture() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    bool made() const { return !folder_.empty(); }
    fs::path file() const { return folder_ / "screen.png"; }

  private:
    fs::path folder_;
};

// A screen's PNG is bounded by the surface's side: a generous limit.
constexpr std::size_t kPictureLimit = 64u << 20;

// The whole picture is read before a byte is written, so a picture that cannot be read leaves
// standard output empty.
Outcome copyToStdout(const fs::path& file) {
    std::optional<std::string> picture = support::readWholeFile(file.string(), kPictureLimit);
    if (!picture) return failure("the app drew no picture");
    // Text still buffered in stdout is flushed first, because writeAll goes straight to the
    // descriptor and would overtake it.
    if (std::fflush(stdout) != 0 || !support::writeAll(STDOUT_FILENO, *picture))
        return failure("cannot write the picture to standard output");
    return kSuccess;
}

Outcome screenshotCommand(const std::string& bundleId, const std::string& out, int scale) {
    if (scale < 1 || scale > 3) return usageError("--scale must be 1, 2 or 3");
    // The leading space separates the scale from the path it is appended to.
    const std::string scaleWord = " " + std::to_string(scale);
    Result<sim::live::AppLink> link = sim::live::AppLink::toApp(bundleId);
    if (!link) return std::move(link).error();
    if (out == "-") {
        // The folder lasts until this block is left, and the return value below is computed before
        // that, so the copy is finished when the picture is removed. Nothing else is printed here,
        // since standard output carries the PNG.
        TemporaryPicture picture;
        if (!picture.made()) return failure("cannot make a temporary folder for the picture");
        Result<nlohmann::json> drawn =
            link->require("screenshot " + sim::live::quoted(picture.file().string()) + scaleWord);
        if (!drawn) return std::move(drawn).error();
        return copyToStdout(picture.file());
    }
    // The path is sent to another process, whose working directory need not be this one, so it is
    // made absolute first.
    fs::path target = fs::absolute(out);
    Result<nlohmann::json> drawn =
        link->require("screenshot " + sim::live::quoted(target.string()) + scaleWord);
    if (!drawn) return std::move(drawn).error();
    // A field absent from the app's answer is shown as 0 instead of raising an exception.
    std::printf("%s: %dx%d, %s, mean luminance %.3f\n", target.c_str(), drawn->value("width", 0),
                drawn->value("height", 0),
                counted(drawn->value("maps", std::size_t{0}), "map", "maps").c_str(),
                drawn->value("luminance", 0.0));
    return kSuccess;
}

}  // namespace

void addScreenshotCommand(CLI::App& app) {
    auto bundleId = std::make_shared<std::string>();
    auto out = std::make_shared<std::string>();
    // The scale when --scale is not given. Like the other two values it is shared with the action,
    // which runs after this function has returned.
    auto scale = std::make_shared<int>(2);
    CLI::App* screenshot = app.add_subcommand(
        "screenshot",
        "The app's phone screen as its next frame draws it, every map labelled, as PNG");
    screenshot->add_option("BUNDLE_ID", *bundleId, "The app's bundle identifier")->required();
    screenshot->add_option("OUT", *out, "The PNG file to write, or - for standard output")
        ->required();
    screenshot->add_option("--scale", *scale,
                           "Pixels per point of the 390x844 screen: 1, 2 (default) or 3");
    setExample(*screenshot, "duskveil screenshot com.google.Maps google.png --scale 3");
    setAction(*screenshot, {},
              [bundleId, out, scale] { return screenshotCommand(*bundleId, *out, *scale); });
}

}  // namespace tools
