// duskveil image diff A.png B.png OUT.png: where two screenshots differ, as a picture (A
// dimmed, every changed pixel bright red) and as the share of pixels that changed. Answers as
// a predicate does: 0 when the pictures are equal, 1 when they differ, 2 on any error,
// pictures of different sizes included. "-" as A or B reads the standard input, as OUT
// writes the standard output (the share then goes to standard error).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/foundation/NSData.h"
#include "platform/uikit/UIImage.h"
#include "support/atomic_write.h"
#include "support/file_descriptor.h"
#include "support/read_file.h"
#include "tools/commands/command.h"
#include "tools/commands/file_or_stream.h"
#include "tools/commands/json_output.h"
#include "tools/commands/picture_diff.h"

namespace tools {

namespace {

Result<MapPicture> readPicture(const std::string& path) {
    Result<std::vector<std::uint8_t>> bytes = readFileOrStandardInput(path);
    if (!bytes) return std::move(bytes).error();
    auto data = NSData::dataWithBytes(*bytes);
    if (auto size = uikit::pngDeclaredSize(data.get()); size && !size->decodable())
        return failure(shownInput(path) + " declares " + std::to_string(size->width) + " x " +
                       std::to_string(size->height) + " pixels, more than this tool decodes");
    std::optional<MapPicture> picture = sim::maps::drawing::decodePng(*bytes);
    if (!picture) return failure(shownInput(path) + " is not a PNG image this tool can read");
    return std::move(*picture);
}

Status writePicture(const MapPicture& picture, const std::string& path) {
    std::optional<std::vector<std::uint8_t>> png = sim::maps::drawing::encodePng(picture);
    if (!png) return failure("the difference cannot be encoded as PNG");
    return writeFileOrStandardOutput(
        path, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
}

Outcome diffCommand(const std::string& a, const std::string& b, const std::string& out) {
    if (a == kStandardStream && b == kStandardStream)
        return usageError("only one of A and B can be the standard input");
    if (out == kStandardStream && jsonWanted())
        return usageError("--json needs OUT to be a file: the picture takes the standard output");
    Result<MapPicture> first = readPicture(a);
    if (!first) return std::move(first).error();
    Result<MapPicture> second = readPicture(b);
    if (!second) return std::move(second).error();
    Result<PictureDiff> diff = diffPictures(*first, *second);
    if (!diff) return std::move(diff).error();
    if (Status written = writePicture(diff->picture, out); !written)
        return std::move(written).error();
    if (jsonWanted()) {
        printJson(Json{{"changedPixels", diff->changed},
                       {"pixels", diff->pixels},
                       {"share", diff->share()},
                       {"out", out}});
    } else {
        // With the picture on standard output, the share goes to standard error.
        std::FILE* stream = out == kStandardStream ? stderr : stdout;
        std::fprintf(stream, "%zu of %zu pixels differ (%.3f%%)\n", diff->changed, diff->pixels,
                     diff->share() * 100);
    }
    return diff->changed == 0 ? 0 : 1;
}

}  // namespace

void addImageDiffCommand(CLI::App& image) {
    CLI::App* diff = image.add_subcommand(
        "diff",
        "Where two pictures of one size differ: OUT shows A dimmed with every changed pixel red; "
        "prints the share of pixels that changed (exit 0 equal, 1 different, 2 error)");
    auto a = std::make_shared<std::string>(), b = std::make_shared<std::string>(),
         out = std::make_shared<std::string>();
    diff->add_option("A", *a, "PNG image")->required();
    diff->add_option("B", *b, "PNG image of the same size")->required();
    diff->add_option("OUT", *out, "PNG file to write")->required();
    setExample(*diff, "duskveil image diff day.png night.png changes.png");
    setAction(*diff, {.device = DeviceUse::None, .json = true, .predicate = true},
              [a, b, out] { return diffCommand(*a, *b, *out); });
}

}  // namespace tools
