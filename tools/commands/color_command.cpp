// duskveil color info HEX: a hex colour text read as the utility library reads it, and the
// colours the library derives from it.
#include <cstdio>
#include <string>

#include "platform/foundation/NSScanner.h"
#include "tools/commands/command.h"
#include "tweakutils/UIColor+Kestrane.h"

namespace tools {

namespace {

using namespace UIColorKestrane;

// "#RRGGBB  red r green g blue b alpha a", or "none" for no colour.
std::string describeColour(const UIColor* color) {
    if (!color) return "none";
    CGFloat r = 0, g = 0, b = 0, a = 0;
    color->getRed(&r, &g, &b, &a);
    char components[128];
    std::snprintf(components, sizeof components, "  red %.6g green %.6g blue %.6g alpha %.6g", r, g,
                  b, a);
    return kx_hexStringFromColor(color)->utf8() + components;
}

// What kx_colorFromHexString: does to this text that its writer may not expect, said on
// stderr; the colour printed is the library's answer all the same.
void noteSurprises(const std::string& hex) {
    auto text = NSString::string(hex);
    std::uint32_t number = 0;
    bool found = false;
    if (text->length() > 0) {
        auto scanner = NSScanner::scannerWithString(text);
        scanner->setScanLocation(1);
        found = scanner->scanHexInt(&number);
    }
    if (hex.empty()) {
        std::fprintf(stderr, "duskveil: the colour text is empty; its colour is opaque black\n");
        return;
    }
    if (!found) {
        std::fprintf(stderr,
                     "duskveil: \"%s\" has no hexadecimal digits after its first character; "
                     "its colour is opaque black\n",
                     hex.c_str());
        return;
    }
    if (hex[0] != '#') {
        std::fprintf(stderr,
                     "duskveil: \"%s\" does not start with #; its first character is skipped\n",
                     hex.c_str());
    }
    if (number > 0xFFFFFF) {
        std::fprintf(stderr,
                     "duskveil: \"%s\" is worth more than 24 bits; only the lowest 24 (%06X) are "
                     "used\n",
                     hex.c_str(), number & 0xFFFFFF);
    }
}

void infoCommand(const std::string& hex) {
    noteSurprises(hex);
    auto color = kx_colorFromHexString(NSString::string(hex));
    std::printf("colour   %s\n", describeColour(color).c_str());
    std::printf("inverse  %s\n", describeColour(inverseColor(color)).c_str());
    std::printf("lighter  %s\n", describeColour(lighterColor(color)).c_str());
    std::printf("darker   %s\n", describeColour(darkerColor(color)).c_str());
    std::printf("offset   %s\n", describeColour(offsetColor(color)).c_str());
    std::printf("light    %s\n", isLightColor(color) ? "yes" : "no");
}

}  // namespace

void addColorCommand(CLI::App& app) {
    CLI::App* color = app.add_subcommand("color", "Colour arithmetic and hex colour text");
    color->require_subcommand(1);
    CLI::App* info = color->add_subcommand(
        "info",
        "Read a hex colour (#RRGGBB) and print it with its inverse, lighter, darker and "
        "offset colours and whether it is light");
    auto hex = std::make_shared<std::string>();
    info->add_option("HEX", *hex, "The colour text, \"#\" and hexadecimal digits")->required();
    info->callback([hex] { infoCommand(*hex); });
}

}  // namespace tools
