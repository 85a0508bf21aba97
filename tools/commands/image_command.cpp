// duskveil image ...: the image operations of the utility library on PNG files. Inputs are
// read whole and checked: a file that is missing or no PNG this tool reads is an error, not
// the library's silent fallback. Outputs are written whole, atomically; "-" is the standard
// input as IN and the standard output as OUT.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/NSNumber.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "support/atomic_write.h"
#include "support/file_descriptor.h"
#include "tools/commands/command.h"
#include "tweakutils/UIColor+Kestrane.h"
#include "tweakutils/UIImage+Color.h"

namespace tools {

namespace {

// "-" names the standard input as IN and the standard output as OUT.
constexpr const char* kStandardStream = "-";

std::vector<std::uint8_t> readStandardInput() {
    std::vector<std::uint8_t> bytes;
    char block[1 << 16];
    for (;;) {
        long got = support::readSome(STDIN_FILENO, block, sizeof block);
        if (got < 0) throw CommandError("cannot read the standard input");
        if (got == 0) return bytes;
        bytes.insert(bytes.end(), block, block + got);
    }
}

objc::Ref<UIImage> readImage(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (path == kStandardStream) {
        bytes = readStandardInput();
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw CommandError("cannot open \"" + path + "\"");
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) throw CommandError("cannot read \"" + path + "\"");
    }
    auto data = NSData::dataWithBytes(std::move(bytes));
    const std::string shown = path == kStandardStream ? "the standard input" : "\"" + path + "\"";
    if (auto size = uikit::pngDeclaredSize(data.get()); size && !size->decodable())
        throw CommandError(shown + " declares " + std::to_string(size->width) + " x " +
                           std::to_string(size->height) +
                           " pixels, more than this tool decodes (at most 32767 a side and " +
                           std::to_string(uikit::kMaxDecodedImagePixels) +
                           " in all, 256 MiB as 32-bit pixels): use a smaller image");
    auto image = UIImage::imageWithData(data.get());
    if (!image) throw CommandError(shown + " is not a PNG image this tool can read");
    return image;
}

// Writes the image as PNG, to the standard output for "-", else atomically: OUT holds its old
// content or the whole new picture, never a part, and something at OUT that is not a regular
// file is refused rather than replaced.
void writeImage(const UIImage* image, const std::string& path) {
    if (!image)
        throw CommandError("the result has no pixels (a zero size, or one too large for an image)");
    auto png = UIImagePNGRepresentation(image);
    if (!png) throw CommandError("the result cannot be encoded as PNG");
    const std::string_view bytes(reinterpret_cast<const char*>(png->bytes().data()), png->length());
    if (path == kStandardStream) {
        if (!support::writeAll(STDOUT_FILENO, bytes))
            throw CommandError(std::string("cannot write the standard output: ") +
                               std::strerror(errno));
        return;
    }
    support::AtomicWriteOptions options;
    options.mode = 0666;  // as any new file of the user's, narrowed by the umask
    if (auto failure = support::writeFileAtomically(path, bytes, options))
        throw CommandError("cannot write \"" + path + "\": " + failure->message);
}

// "#RRGGBB" as the library reads it, or "#RRGGBBAA" with an alpha of its own.
objc::Ref<UIColor> parseColour(const std::string& text) {
    bool wellFormed = (text.size() == 7 || text.size() == 9) && text.front() == '#' &&
                      std::all_of(text.begin() + 1, text.end(),
                                  [](unsigned char c) { return std::isxdigit(c) != 0; });
    if (!wellFormed)
        throw CommandError("\"" + text + "\" is not a colour: write #RRGGBB or #RRGGBBAA");
    auto colour = UIColorKestrane::kx_colorFromHexString(NSString::string(text.substr(0, 7)));
    if (text.size() == 9)
        colour = colour->colorWithAlphaComponent(std::stoi(text.substr(7), nullptr, 16) / 255.0);
    return colour;
}

double parseNumber(const std::string& text, const char* what) {
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || !std::isfinite(value))
        throw CommandError(std::string("\"") + text + "\" is not a number for " + what);
    return value;
}

// Numbers separated by `separator`, exactly `count` of them.
std::vector<double> parseNumbers(const std::string& text, char separator, std::size_t count,
                                 const char* what) {
    std::vector<double> numbers;
    std::stringstream parts(text);
    std::string part;
    while (std::getline(parts, part, separator)) numbers.push_back(parseNumber(part, what));
    if (numbers.size() != count || (!text.empty() && text.back() == separator))
        throw CommandError(std::string("\"") + text + "\" is not a " + what);
    return numbers;
}

CGSize parseSize(const std::string& text) {
    const auto n = parseNumbers(text, 'x', 2, "size (WxH)");
    return CGSizeMake(n[0], n[1]);
}

std::string hexOf(const UIColor* colour) {
    return UIColorKestrane::kx_hexStringFromColor(colour)->utf8();
}

void say(bool answer) {
    std::printf("%s\n", answer ? "yes" : "no");
}

struct Share {
    std::string hex;
    double share;
    CGFloat red, green, blue;
};

void colorsCommand(const std::string& in, int detail, bool json) {
    auto shares = UIColorKestrane::mainColoursInImage(readImage(in).get(), detail);
    std::vector<Share> rows;
    for (const auto& [key, value] : shares->entries()) {
        auto* colour = objc::cast<UIColor>(key.get());
        Share row{hexOf(colour), objc::cast<NSNumber>(value.get())->doubleValue(), 0, 0, 0};
        colour->getRed(&row.red, &row.green, &row.blue, nullptr);
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end(), [](const Share& a, const Share& b) {
        return a.share != b.share ? a.share > b.share : a.hex < b.hex;
    });
    if (json) {
        nlohmann::json out = nlohmann::json::array();
        for (const Share& row : rows)
            out.push_back({{"color", row.hex},
                           {"share", row.share},
                           {"red", row.red},
                           {"green", row.green},
                           {"blue", row.blue}});
        std::printf("%s\n", out.dump(2).c_str());
        return;
    }
    for (const Share& row : rows) std::printf("%s  %.6f\n", row.hex.c_str(), row.share);
}

void averageCommand(const std::string& in) {
    auto colour = UIColorKestrane::averageColorForImage(readImage(in).get());
    CGFloat r = 0, g = 0, b = 0, a = 0;
    colour->getRed(&r, &g, &b, &a);
    std::printf("%s  red %.6g green %.6g blue %.6g alpha %.6g\n", hexOf(colour).c_str(), r, g, b,
                a);
}

// The subcommands that read one image and answer yes or no.
void addQuestion(CLI::App& image, const char* name, const char* help, bool (*ask)(const UIImage*)) {
    CLI::App* command = image.add_subcommand(name, help);
    auto in = std::make_shared<std::string>();
    command->add_option("IN", *in, "PNG image")->required();
    command->callback([in, ask] { say(ask(readImage(*in).get())); });
}

// The subcommands that read IN, transform it and write OUT.
template <class Transform>
CLI::App* addTransform(CLI::App& image, const char* name, const char* help, Transform transform) {
    CLI::App* command = image.add_subcommand(name, help);
    auto in = std::make_shared<std::string>(), out = std::make_shared<std::string>();
    command->add_option("IN", *in, "PNG image")->required();
    command->add_option("OUT", *out, "PNG file to write")->required();
    command->callback([in, out, transform] {
        auto source = readImage(*in);
        writeImage(transform(source.get()).get(), *out);
    });
    return command;
}

}  // namespace

void addImageCommand(CLI::App& app) {
    CLI::App* image =
        app.add_subcommand("image",
                           "Colour analysis and transforms of PNG images; \"-\" as IN reads the "
                           "standard input, as OUT writes the standard output");
    image->require_subcommand(1);
    image->add_option_function<double>(
        "--scale",
        [](double scale) {
            if (!(scale > 0) || !std::isfinite(scale))
                throw CommandError("--scale must be a positive number");
            UIScreen::mainScreen()->setScale(scale);
        },
        "Pixels per point of the screen (default: $DUSKVEIL_SCREEN_SCALE, else 2)");

    {
        CLI::App* colors = image->add_subcommand(
            "colors", "The dominant colours and their shares, largest share first");
        auto in = std::make_shared<std::string>();
        auto detail = std::make_shared<int>(1);
        auto json = std::make_shared<bool>(false);
        colors->add_option("IN", *in, "PNG image")->required();
        colors->add_option("--detail", *detail, "0 coarse, 1 middle (default), 2 fine");
        colors->add_flag("--json", *json, "Print a JSON array of {color, share, red, green, blue}");
        colors->callback([in, detail, json] { colorsCommand(*in, *detail, *json); });
    }
    {
        CLI::App* average =
            image->add_subcommand("average", "The average colour, un-premultiplied");
        auto in = std::make_shared<std::string>();
        average->add_option("IN", *in, "PNG image")->required();
        average->callback([in] { averageCommand(*in); });
    }
    addQuestion(*image, "is-light",
                "Whether every pixel is light (the library logs one line per pixel it looks at)",
                UIColorKestrane::imageIsLightColor);
    addQuestion(*image, "is-all-white", "Whether every pixel is opaque white",
                UIColorKestrane::imageIsAllWhite);
    addQuestion(*image, "has-alpha", "Whether the bitmap has an alpha channel",
                UIImageColor::hasAlpha);
    {
        CLI::App* same =
            image->add_subcommand("same", "Whether two images encode to the same PNG bytes");
        auto a = std::make_shared<std::string>(), b = std::make_shared<std::string>();
        same->add_option("A", *a, "PNG image")->required();
        same->add_option("B", *b, "PNG image")->required();
        same->callback(
            [a, b] { say(UIImageColor::isSameImage(readImage(*a).get(), readImage(*b).get())); });
    }
    {
        auto radius = std::make_shared<double>(0);
        CLI::App* round =
            addTransform(*image, "round", "Round the corners", [radius](const UIImage* in) {
                return UIImageColor::roundedImageWithRadius(in, *radius);
            });
        round->add_option("--radius", *radius, "Corner radius in points")->required();
    }
    {
        auto size = std::make_shared<std::string>();
        CLI::App* scale = addTransform(
            *image, "scale", "Stretch to a size in points",
            [size](const UIImage* in) { return UIImageColor::scaledToSize(in, parseSize(*size)); });
        scale->add_option("--size", *size, "WxH in points")->required();
    }
    {
        auto colour = std::make_shared<std::string>();
        CLI::App* tint = addTransform(
            *image, "tint", "Paint a tint over the image's own shape", [colour](const UIImage* in) {
                return UIImageColor::imageWithTint(in, parseColour(*colour).get());
            });
        tint->add_option("--color", *colour, "#RRGGBB or #RRGGBBAA")->required();
    }
    addTransform(*image, "remove-white",
                 "Make near-white pixels (all samples 222 to 255) transparent",
                 [](const UIImage* in) { return UIImageColor::removeWhiteColor(in); });
    {
        CLI::App* swatch = image->add_subcommand("swatch", "A swatch of a colour, WxH pixels");
        auto colour = std::make_shared<std::string>(), size = std::make_shared<std::string>(),
             out = std::make_shared<std::string>();
        swatch->add_option("--color", *colour, "#RRGGBB or #RRGGBBAA")->required();
        swatch->add_option("--size", *size, "WxH")->required();
        swatch->add_option("OUT", *out, "PNG file to write")->required();
        swatch->callback([colour, size, out] {
            writeImage(
                UIColorKestrane::thumbnailWithSize(parseColour(*colour).get(), parseSize(*size))
                    .get(),
                *out);
        });
    }
    {
        CLI::App* fill = image->add_subcommand(
            "fill",
            "An image of the bounds' size, transparent but for the bounds filled with a colour");
        auto colour = std::make_shared<std::string>(), bounds = std::make_shared<std::string>(),
             out = std::make_shared<std::string>();
        fill->add_option("--color", *colour, "#RRGGBB or #RRGGBBAA")->required();
        fill->add_option("--bounds", *bounds, "X,Y,W,H in points")->required();
        fill->add_option("OUT", *out, "PNG file to write")->required();
        fill->callback([colour, bounds, out] {
            const auto b = parseNumbers(*bounds, ',', 4, "rectangle (X,Y,W,H)");
            writeImage(UIColorKestrane::imageWithColor(parseColour(*colour).get(),
                                                       CGRectMake(b[0], b[1], b[2], b[3]))
                           .get(),
                       *out);
        });
    }
}

}  // namespace tools
