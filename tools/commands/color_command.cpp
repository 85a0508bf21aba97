// duskveil color info HEX: a hex colour text read as the utility library reads it, and the
// colours the library derives from it.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/foundation/NSScanner.h"
#include "tools/commands/color_json.h"
#include "tools/commands/command.h"
#include "tools/commands/json_output.h"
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

// The hexadecimal digits that the library's scanner reads after the first character: blanks
// skipped, a "0x" before a digit skipped.
std::string scannedDigits(const std::string& hex) {
    std::size_t at = 1;
    while (at < hex.size() && std::isspace(static_cast<unsigned char>(hex[at]))) ++at;
    if (hex.compare(at, 2, "0x") == 0 || hex.compare(at, 2, "0X") == 0) {
        if (at + 2 < hex.size() && std::isxdigit(static_cast<unsigned char>(hex[at + 2]))) at += 2;
    }
    std::size_t end = at;
    while (end < hex.size() && std::isxdigit(static_cast<unsigned char>(hex[end]))) ++end;
    return hex.substr(at, end - at);
}

void note(const std::string& text) {
    std::fprintf(stderr, "duskveil: %s\n", text.c_str());
}

// What kx_colorFromHexString: does to this text that its writer may not expect, said on
// stderr; the colour printed is the library's answer all the same.
void noteSurprises(const std::string& hex) {
    if (hex.empty()) return note("the colour text is empty; its colour is opaque black");
    // The library's own reading: its scanner, from the second character.
    auto scanner = NSScanner::scannerWithString(NSString::string(hex));
    scanner->setScanLocation(1);
    std::uint32_t number = 0;
    const std::string quoted = "\"" + hex + "\"";
    if (!scanner->scanHexInt(&number))
        return note(quoted +
                    " has no hexadecimal digits after its first character; its colour is "
                    "opaque black");
    if (hex[0] != '#') note(quoted + " does not start with #; its first character is skipped");
    const std::string digits = scannedDigits(hex);
    const std::size_t significant =
        digits.size() - std::min(digits.find_first_not_of('0'), digits.size());
    if (significant > 8) {
        return note(quoted +
                    " is worth more than 32 bits: the library's scanner saturates it to "
                    "FFFFFFFF, so its colour is #FFFFFF; write six digits, #RRGGBB");
    }
    if (number > 0xFFFFFF) {
        char lowest[16];
        std::snprintf(lowest, sizeof lowest, "%06X", number & 0xFFFFFFu);
        return note(quoted + " is worth more than 24 bits; only the lowest 24 (" + lowest +
                    ") are used: the library reads no alpha digits");
    }
    if (digits.size() == 3 || digits.size() == 4) {
        char read[16];
        std::snprintf(read, sizeof read, "#%06X", number);
        note(quoted + " is read as the number 0x" + digits + ", that is " + read +
             ", not as a shorthand (the library has none); write six digits, #RRGGBB");
    }
}

Outcome infoCommand(const std::string& hex) {
    noteSurprises(hex);
    auto color = kx_colorFromHexString(NSString::string(hex));
    if (jsonWanted()) {
        printJson(Json{{"text", hex},
                       {"color", colourJson(color)},
                       {"inverse", colourJson(inverseColor(color))},
                       {"lighter", colourJson(lighterColor(color))},
                       {"darker", colourJson(darkerColor(color))},
                       {"offset", colourJson(offsetColor(color))},
                       {"light", isLightColor(color)}});
        return kSuccess;
    }
    std::printf("colour   %s\n", describeColour(color).c_str());
    std::printf("inverse  %s\n", describeColour(inverseColor(color)).c_str());
    std::printf("lighter  %s\n", describeColour(lighterColor(color)).c_str());
    std::printf("darker   %s\n", describeColour(darkerColor(color)).c_str());
    std::printf("offset   %s\n", describeColour(offsetColor(color)).c_str());
    std::printf("light    %s\n", isLightColor(color) ? "yes" : "no");
    return kSuccess;
}

}  // namespace

void addColorCommand(CLI::App& app) {
    CLI::App* color = app.add_subcommand("color", "Colour arithmetic and hex colour text");
    color->require_subcommand(1);
    setExample(*color, "duskveil color info '#FF8000'");
    CLI::App* info = color->add_subcommand(
        "info",
        "Read a hex colour (#RRGGBB) and print it with its inverse, lighter, darker and "
        "offset colours and whether it is light");
    auto hex = std::make_shared<std::string>();
    info->add_option("HEX", *hex, "The colour text, \"#\" and hexadecimal digits")->required();
    setExample(*info, "duskveil color info --json '#FF8000'");
    setAction(*info, {.device = DeviceUse::None, .json = true},
              [hex] { return infoCommand(*hex); });
}

}  // namespace tools
