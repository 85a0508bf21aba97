// duskveil map style: a previewer for documents of the Google Maps style format. It draws the
// scene of one fixed town in the Google toolkit's day look with the document's rules applied,
// as a GMSMapView given that style draws it; --night draws the injector's built-in night style.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "injector/night_style.h"
#include "sim/maps/drawing/google_style.h"
#include "sim/maps/drawing/map_drawing.h"
#include "sim/maps/drawing/quick_png.h"
#include "sim/maps/picture_file.h"
#include "sim/maps/toolkits/google_maps.h"
#include "support/file_descriptor.h"
#include "support/read_file.h"
#include "tools/cli/counted.h"
#include "tools/cli/help_formatter.h"
#include "tools/commands/command.h"

namespace tools {

namespace {

namespace drawing = sim::maps::drawing;

// The town every preview shows, and its size in points.
constexpr const char* kPreviewTown = "com.google.Maps";
// In points, so the picture grows with --scale: at the default of 2 pixels per point it is 720 by
// 540 pixels.
constexpr double kPreviewWidth = 360;
constexpr double kPreviewHeight = 270;
// Style documents are a few kilobytes; anything past this is not one.
constexpr std::size_t kDocumentLimit = 4u << 20;

// Sends the picture to a file, or for "-" encodes it in memory and writes the bytes straight to
// the descriptor.
Status writePicture(const drawing::MapPicture& picture, const std::string& out) {
    if (out != "-") return sim::maps::writePng(picture, out);
    std::optional<std::vector<std::uint8_t>> png = drawing::encodePngQuickly(picture);
    if (!png) return failure("cannot encode the picture as PNG");
    // writeAll bypasses stdio's buffer, so the buffer is emptied first; text still waiting there
    // would otherwise come out after the picture. A failed flush counts as a failed write.
    if (std::fflush(stdout) != 0 ||
        !support::writeAll(
            STDOUT_FILENO,
            std::string_view(reinterpret_cast<const char*>(png->data()), png->size())))
        return failure("cannot write the picture to standard output");
    return {};
}

// Checks the operands, takes the style text from the file or from the built-in style, then parses
// it, applies its rules to the day look, draws the scene and writes it. Each step returns its
// error before the next begins, so a bad document leaves OUT untouched.
Outcome styleCommand(const std::vector<std::string>& arguments, bool night, double scale) {
    // The option takes one or two operands, and this ties their number to the mode: --night needs
    // exactly one, a plain call two. With --night and two operands it compares true with false and
    // refuses; with --night and one, both sides are true and it goes on.
    if (night != (arguments.size() == 1))
        return usageError(night ? "map style --night takes OUT.png alone"
                                : "map style takes FILE.json and OUT.png (or --night OUT.png)");
    // Written as a negated range so that NaN, for which both comparisons are false, is refused as
    // well.
    if (!(scale >= 1 && scale <= 3)) return usageError("--scale must be 1, 2 or 3");
    std::string document;
    // Names the source in parse errors. Under --night the first operand is OUT, so it must not be
    // shown as the document.
    std::string shown = night ? "the built-in night style" : arguments[0];
    if (night) {
        document = std::string(duskveil::NightStyleJSON);
    } else {
        std::optional<std::string> text = support::readWholeFile(arguments[0], kDocumentLimit);
        if (!text) return failure("cannot read " + arguments[0]);
        document = std::move(*text);
    }
    // The built-in style goes through the same parser as a file, so both follow the same rules and
    // report errors alike.
    auto parsed = drawing::parseStyleDocument(document);
    if (!parsed) return failure(shown + ": " + parsed.error().message());
    // A reference into parsed, which therefore has to stay alive and unchanged until the rule
    // count is printed at the end.
    const std::vector<drawing::StyleRule>& rules = *parsed;
    drawing::MapLook look = drawing::styledLook(sim::maps::googleMapsDayLook(), rules);
    drawing::MapScene scene =
        drawing::generateScene(kPreviewTown, kPreviewWidth, kPreviewHeight, scale);
    drawing::MapPicture picture = drawing::drawMap(scene, look);
    // A width of zero is how a failed drawing shows itself here; it is caught before anything is
    // written.
    if (picture.width == 0) return failure("cannot draw the map");
    // OUT is the last operand in both forms: the only one with --night, the second after FILE.
    const std::string& out = arguments.back();
    if (Status written = writePicture(picture, out); !written) return std::move(written).error();
    // With "-" the standard output carries the PNG itself, and a line of text after it would end
    // up in the image data.
    if (out != "-")
        std::printf("%s: %s over the Google day map, %zux%zu\n", out.c_str(),
                    counted(rules.size(), "rule", "rules").c_str(), picture.width, picture.height);
    return kSuccess;
}

}  // namespace

void addMapCommand(CLI::App& app) {
    CLI::App* map = app.add_subcommand("map", "Map drawing: preview a style document");
    map->require_subcommand(1);
    setExample(*map, "duskveil map style --night night.png");
    CLI::App* style = map->add_subcommand(
        "style",
        "Draw a Google Maps style document (a JSON array of rules) over the Google map's day "
        "look; - as OUT writes the PNG to standard output");
    // The options write into these values during parsing, and the action reads them after this
    // function has returned. Shared ownership, copied into the action's captures, keeps them alive
    // until then.
    auto arguments = std::make_shared<std::vector<std::string>>();
    auto night = std::make_shared<bool>(false);
    auto scale = std::make_shared<double>(2);
    // One positional list holds both FILE and OUT, since the first word means FILE or OUT
    // depending on --night; styleCommand sorts them out once the flag is known.
    style->add_option("OUT", *arguments, "FILE.json OUT.png, or with --night OUT.png alone")
        ->required()
        ->expected(1, 2);
    setOperands(*style, "[FILE] OUT");
    style->add_flag("--night", *night, "Draw the injector's built-in night style");
    style->add_option("--scale", *scale, "Pixels per point: 1, 2 (default) or 3");
    setExample(*style, "duskveil map style mystyle.json preview.png --scale 1");
    setAction(*style, {.device = DeviceUse::None},
              [arguments, night, scale] { return styleCommand(*arguments, *night, *scale); });
}

}  // namespace tools
