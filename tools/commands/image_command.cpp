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
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/NSNumber.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "support/atomic_write.h"
#include "support/file_descriptor.h"
#include "support/read_file.h"
#include "tools/commands/color_json.h"
#include "tools/commands/command.h"
#include "tools/commands/file_or_stream.h"
#include "tools/commands/json_output.h"
#include "tweakutils/UIColor+Kestrane.h"
#include "tweakutils/UIImage+Color.h"

namespace tools {

namespace {

// Goes from bytes to declared size to decoded image, in that order. A small compressed file can
// declare a huge bitmap, so the size has to be tested before the decoder takes memory for the
// pixels.
Result<objc::Ref<UIImage>> readImage(const std::string& path) {
    // Without a cap of its own: the PNG's declared size is what is checked, below.
    Result<std::vector<std::uint8_t>> bytes = readFileOrStandardInput(path);
    if (!bytes) return std::move(bytes).error();
    // The bytes are moved into the data object, so `*bytes` must not be used below this line.
    auto data = NSData::dataWithBytes(std::move(*bytes));
    const std::string shown = shownInput(path);
    // When no declared size can be found the optional is empty and the data goes on to the
    // decoder, whose null result is reported below. In the message the pixel count follows the
    // constant, but 32767 and 256 MiB are written out and must be changed by hand with the limits;
    // 256 MiB at four bytes a pixel is 67,108,864 pixels.
    if (auto size = uikit::pngDeclaredSize(data.get()); size && !size->decodable())
        return failure(shown + " declares " + std::to_string(size->width) + " x " +
                       std::to_string(size->height) +
                       " pixels, more than this tool decodes (at most 32767 a side and " +
                       std::to_string(uikit::kMaxDecodedImagePixels) +
                       " in all, 256 MiB as 32-bit pixels): use a smaller image");
    auto image = UIImage::imageWithData(data.get());
    if (!image) return failure(shown + " is not a PNG image this tool can read");
    return image;
}

// Writes the image as PNG to OUT (see writeFileOrStandardOutput).
Status writeImage(const UIImage* image, const std::string& path) {
    // The commands pass on what the library returned without looking at it, so this is where a
    // null image turns into an error. It comes before any write, so OUT is left as it was.
    if (!image)
        return failure("the result has no pixels (a zero size, or one too large for an image)");
    auto png = UIImagePNGRepresentation(image);
    if (!png) return failure("the result cannot be encoded as PNG");
    // The view only borrows the bytes, which `png` keeps alive until the write returns. The length
    // is passed along because PNG data contains zero bytes and cannot be treated as a C string.
    return writeFileOrStandardOutput(
        path, std::string_view(reinterpret_cast<const char*>(png->bytes().data()), png->length()));
}

// "#RRGGBB" as the library reads it, or "#RRGGBBAA" with an alpha of its own.
Result<objc::Ref<UIColor>> parseColour(const std::string& text) {
    // The size test stands first because it guards front() and begin() + 1 against an empty
    // string. The lambda takes an unsigned char because isxdigit is undefined for negative values,
    // which a byte above 127 may be as a plain char.
    bool wellFormed = (text.size() == 7 || text.size() == 9) && text.front() == '#' &&
                      std::all_of(text.begin() + 1, text.end(),
                                  [](unsigned char c) { return std::isxdigit(c) != 0; });
    if (!wellFormed)
        return usageError("\"" + text + "\" is not a colour: write #RRGGBB or #RRGGBBAA");
    // The library gets the "#RRGGBB" part alone; a given alpha is applied separately below.
    auto colour = UIColorKestrane::kx_colorFromHexString(NSString::string(text.substr(0, 7)));
    // "#FF000080" has the alpha digits "80", which is 128, and 128 / 255 is about 0.502. stoi
    // cannot throw here, since both characters were checked to be hex digits.
    if (text.size() == 9)
        colour = colour->colorWithAlphaComponent(std::stoi(text.substr(7), nullptr, 16) / 255.0);
    return colour;
}

// stod stops at the first character it cannot use and does not complain, so `used` is compared
// with the whole length: "12px" stops after 2 of 4 characters and is refused. "inf" and "nan" do
// parse, and are refused by the isfinite test.
Result<double> parseNumber(const std::string& text, const char* what) {
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || !std::isfinite(value))
        return usageError(std::string("\"") + text + "\" is not a number for " + what);
    return value;
}

// Numbers separated by `separator`, exactly `count` of them.
Result<std::vector<double>> parseNumbers(const std::string& text, char separator, std::size_t count,
                                         const char* what) {
    std::vector<double> numbers;
    std::stringstream parts(text);
    std::string part;
    // The first part that is no number ends the parse with parseNumber's message, which quotes
    // that part and not the whole text.
    while (std::getline(parts, part, separator)) {
        Result<double> number = parseNumber(part, what);
        if (!number) return std::move(number).error();
        numbers.push_back(*number);
    }
    // getline yields no empty part after a final separator, so "60x45x" gives just the two numbers
    // 60 and 45. The look at the last character is what refuses it.
    if (numbers.size() != count || (!text.empty() && text.back() == separator))
        return usageError(std::string("\"") + text + "\" is not a " + what);
    return numbers;
}

// "60x45" is the width 60 and the height 45. Only the form is checked here, not the range of the
// numbers. The indexing is in bounds because parseNumbers succeeds with exactly two.
Result<CGSize> parseSize(const std::string& text) {
    Result<std::vector<double>> n = parseNumbers(text, 'x', 2, "size (WxH)");
    if (!n) return std::move(n).error();
    return CGSizeMake((*n)[0], (*n)[1]);
}

std::string hexOf(const UIColor* colour) {
    return UIColorKestrane::kx_hexStringFromColor(colour)->utf8();
}

// A predicate's answer: "yes" or "no" (or JSON), and the exit status test(1) gives it.
Outcome answer(bool yes) {
    if (jsonWanted())
        printJson(Json{{"answer", yes}});
    else
        std::printf("%s\n", yes ? "yes" : "no");
    // A "no" is an ordinary result with the status 1, not an error. An image that cannot be read
    // does not get this far, because the callers return readImage's error first.
    return yes ? 0 : 1;
}

// One row of the output, copied out of the library's dictionary so that the rows can be sorted.
struct Share {
    std::string hex;
    double share;
    CGFloat red, green, blue;
};

Outcome colorsCommand(const std::string& in, int detail) {
    Result<objc::Ref<UIImage>> image = readImage(in);
    if (!image) return std::move(image).error();
    // The dictionary's keys are the colours and its values their shares as numbers, hence the two
    // different casts in the loop.
    auto shares = UIColorKestrane::mainColoursInImage(image->get(), detail);
    std::vector<Share> rows;
    for (const auto& [key, value] : shares->entries()) {
        auto* colour = objc::cast<UIColor>(key.get());
        Share row{hexOf(colour), objc::cast<NSNumber>(value.get())->doubleValue(), 0, 0, 0};
        // The rows carry no alpha, so null is passed in its place.
        colour->getRed(&row.red, &row.green, &row.blue, nullptr);
        rows.push_back(row);
    }
    // The dictionary's own order means nothing to the user. Equal shares are ordered by the hex
    // text, so of #FFFFFF and #000000 with 0.5 each, #000000 comes first in each run.
    std::sort(rows.begin(), rows.end(), [](const Share& a, const Share& b) {
        return a.share != b.share ? a.share > b.share : a.hex < b.hex;
    });
    if (jsonWanted()) {
        Json out = Json::array();
        for (const Share& row : rows)
            out.push_back({{"color", row.hex},
                           {"share", row.share},
                           {"red", row.red},
                           {"green", row.green},
                           {"blue", row.blue}});
        printJson(out);
        return kSuccess;
    }
    for (const Share& row : rows) std::printf("%s  %.6f\n", row.hex.c_str(), row.share);
    return kSuccess;
}

// Prints one colour in two ways: as hex text, and as the components read back from the same
// UIColor, with up to six significant digits.
Outcome averageCommand(const std::string& in) {
    Result<objc::Ref<UIImage>> image = readImage(in);
    if (!image) return std::move(image).error();
    auto colour = UIColorKestrane::averageColorForImage(image->get());
    if (jsonWanted()) {
        printJson(Json{{"color", colourJson(colour.get())}});
        return kSuccess;
    }
    CGFloat r = 0, g = 0, b = 0, a = 0;
    colour->getRed(&r, &g, &b, &a);
    std::printf("%s  red %.6g green %.6g blue %.6g alpha %.6g\n", hexOf(colour).c_str(), r, g, b,
                a);
    return kSuccess;
}

// --scale, given before or after the operation: the screen's pixels per point.
std::optional<double>& scaleOption() {
    // One value for the whole process: the parser's callback writes it and setImageAction's
    // wrapper reads it. Empty means that the option was not given, and the screen's scale is then
    // left alone.
    static std::optional<double> scale;
    return scale;
}

// Every operation first takes --scale.
void setImageAction(CLI::App& command, CommandTraits traits, std::function<Outcome()> action) {
    // Wraps the action so that the scale is set before any image is read or drawn, as operations
    // measured in points depend on it. The wrapper runs after parsing, so the place of --scale on
    // the command line makes no difference.
    setAction(command, traits, [action = std::move(action)]() -> Outcome {
        if (const std::optional<double>& scale = scaleOption()) {
            // Written as !(x > 0) and not x <= 0 so that NaN is refused too, as any comparison
            // with NaN is false. Infinity passes this half and is caught by isfinite.
            if (!(*scale > 0) || !std::isfinite(*scale))
                return usageError("--scale must be a positive number of pixels per point");
            UIScreen::mainScreen()->setScale(*scale);
        }
        return action();
    });
}

// The image commands work on files and the standard streams, never on a device.
constexpr CommandTraits kQuery{.device = DeviceUse::None, .json = true};
// For the commands that end in answer(), where the exit status 1 carries a meaning of its own.
constexpr CommandTraits kPredicate{.device = DeviceUse::None, .json = true, .predicate = true};
// There is no JSON form because the result is the image itself: with "-" as OUT the PNG bytes go
// to the standard output, and any text there would spoil them.
constexpr CommandTraits kWriter{.device = DeviceUse::None};

// The subcommands that read one image and answer yes or no.
void addQuestion(CLI::App& image, const char* name, const char* help, bool (*ask)(const UIImage*)) {
    // `ask` is a plain function pointer, so the library's static predicates can be passed as they
    // are. It takes exactly one image, which is why `same`, with two, is registered by hand in
    // addQuestions.
    CLI::App* command = image.add_subcommand(name, help);
    auto in = std::make_shared<std::string>();
    command->add_option("IN", *in, "PNG image")->required();
    setExample(*command, std::string("duskveil image ") + name + " map.png && echo yes");
    setImageAction(*command, kPredicate, [in, ask]() -> Outcome {
        Result<objc::Ref<UIImage>> picture = readImage(*in);
        if (!picture) return std::move(picture).error();
        return answer(ask(picture->get()));
    });
}

// The subcommands that read IN, transform it and write OUT.
template <class Transform>
CLI::App* addTransform(CLI::App& image, const char* name, const char* help, const char* example,
                       Transform transform) {
    // IN is read, then transformed, then written, and an error at any step returns before OUT is
    // touched. The command is handed back so that the caller can add the options its transform
    // needs.
    CLI::App* command = image.add_subcommand(name, help);
    auto in = std::make_shared<std::string>(), out = std::make_shared<std::string>();
    command->add_option("IN", *in, "PNG image")->required();
    command->add_option("OUT", *out, "PNG file to write")->required();
    setExample(*command, example);
    setImageAction(*command, kWriter, [in, out, transform]() -> Outcome {
        Result<objc::Ref<UIImage>> source = readImage(*in);
        if (!source) return std::move(source).error();
        // The transform returns a Result so that it can refuse bad option text with a usage error.
        // A successful Result may still hold a null image, which writeImage reports.
        Result<objc::Ref<UIImage>> result = transform(source->get());
        if (!result) return std::move(result).error();
        return outcomeOf(writeImage(result->get(), *out));
    });
    return command;
}

// The colours of an image: its dominant colours and their shares, its average.
void addColourQueries(CLI::App& image) {
    {
        CLI::App* colors = image.add_subcommand(
            "colors", "The dominant colours and their shares, largest share first");
        auto in = std::make_shared<std::string>();
        // The 1 stays in place when --detail is not given. The help text below names the same
        // default, so change both together.
        auto detail = std::make_shared<int>(1);
        colors->add_option("IN", *in, "PNG image")->required();
        colors->add_option("--detail", *detail, "0 coarse, 1 middle (default), 2 fine");
        setExample(*colors, "duskveil image colors map.png --detail 2 --json");
        setImageAction(*colors, kQuery, [in, detail] { return colorsCommand(*in, *detail); });
    }
    {
        CLI::App* average = image.add_subcommand("average", "The average colour, un-premultiplied");
        auto in = std::make_shared<std::string>();
        average->add_option("IN", *in, "PNG image")->required();
        setExample(*average, "duskveil image average map.png");
        setImageAction(*average, kQuery, [in] { return averageCommand(*in); });
    }
}

// Yes or no about one image (or two), answered as test(1) does.
void addQuestions(CLI::App& image) {
    addQuestion(image, "is-light",
                "Whether every pixel is light (the library logs one line per pixel it looks at)",
                UIColorKestrane::imageIsLightColor);
    addQuestion(image, "is-all-white", "Whether every pixel is opaque white",
                UIColorKestrane::imageIsAllWhite);
    addQuestion(image, "has-alpha", "Whether the bitmap has an alpha channel",
                UIImageColor::hasAlpha);
    {
        CLI::App* same =
            image.add_subcommand("same", "Whether two images encode to the same PNG bytes");
        // A is read completely before B, so when both are bad the message is about A. Piped input
        // can serve only one of them: a second "-" would find the stream already at its end.
        auto a = std::make_shared<std::string>(), b = std::make_shared<std::string>();
        same->add_option("A", *a, "PNG image")->required();
        same->add_option("B", *b, "PNG image")->required();
        setExample(*same, "duskveil image same day.png night.png || echo they differ");
        setImageAction(*same, kPredicate, [a, b]() -> Outcome {
            Result<objc::Ref<UIImage>> first = readImage(*a);
            if (!first) return std::move(first).error();
            Result<objc::Ref<UIImage>> second = readImage(*b);
            if (!second) return std::move(second).error();
            return answer(UIImageColor::isSameImage(first->get(), second->get()));
        });
    }
}

// An image read, transformed and written.
void addTransforms(CLI::App& image) {
    using Made = Result<objc::Ref<UIImage>>;
    {
        // The value is created before the command, because the transform captures it, while the
        // option that fills it is added to the returned command afterwards. The pointer links the
        // two; the transform reads it only when the action runs. scale and tint below work the
        // same way.
        auto radius = std::make_shared<double>(0);
        CLI::App* round = addTransform(image, "round", "Round the corners",
                                       "duskveil image round map.png rounded.png --radius 8",
                                       [radius](const UIImage* in) -> Made {
                                           return UIImageColor::roundedImageWithRadius(in, *radius);
                                       });
        round->add_option("--radius", *radius, "Corner radius in points")->required();
    }
    {
        auto size = std::make_shared<std::string>();
        CLI::App* scale = addTransform(image, "scale", "Stretch to a size in points",
                                       "duskveil image scale map.png small.png --size 60x45",
                                       [size](const UIImage* in) -> Made {
                                           // The size is parsed inside the transform, so a
                                           // malformed one is reported only after IN has been read
                                           // successfully.
                                           Result<CGSize> wanted = parseSize(*size);
                                           if (!wanted) return std::move(wanted).error();
                                           return UIImageColor::scaledToSize(in, *wanted);
                                       });
        scale->add_option("--size", *size, "WxH in points")->required();
    }
    {
        auto colour = std::make_shared<std::string>();
        // The colour is quoted in the example because a shell takes an unquoted word that begins
        // with # as a comment.
        CLI::App* tint = addTransform(image, "tint", "Paint a tint over the image's own shape",
                                      "duskveil image tint icon.png red.png --color '#FF0000'",
                                      [colour](const UIImage* in) -> Made {
                                          Result<objc::Ref<UIColor>> paint = parseColour(*colour);
                                          if (!paint) return std::move(paint).error();
                                          return UIImageColor::imageWithTint(in, paint->get());
                                      });
        tint->add_option("--color", *colour, "#RRGGBB or #RRGGBBAA")->required();
    }
    // There is nothing to set for this operation, so the returned command is not needed.
    addTransform(image, "remove-white",
                 "Make near-white pixels (all samples 222 to 255) transparent",
                 "duskveil image remove-white scan.png clean.png",
                 [](const UIImage* in) -> Made { return UIImageColor::removeWhiteColor(in); });
}

// An image made from a colour alone.
void addMakers(CLI::App& image) {
    {
        // The makers have no IN, so they register their operands themselves instead of going
        // through addTransform.
        CLI::App* swatch = image.add_subcommand("swatch", "A swatch of a colour, WxH pixels");
        auto colour = std::make_shared<std::string>(), size = std::make_shared<std::string>(),
             out = std::make_shared<std::string>();
        swatch->add_option("--color", *colour, "#RRGGBB or #RRGGBBAA")->required();
        swatch->add_option("--size", *size, "WxH")->required();
        swatch->add_option("OUT", *out, "PNG file to write")->required();
        setExample(*swatch, "duskveil image swatch --color '#FF8000' --size 16x16 orange.png");
        // The colour and the size are both parsed before anything is drawn, so a usage error
        // leaves OUT alone. When both are wrong, the colour is the one reported.
        setImageAction(*swatch, kWriter, [colour, size, out]() -> Outcome {
            Result<objc::Ref<UIColor>> fill = parseColour(*colour);
            if (!fill) return std::move(fill).error();
            Result<CGSize> wanted = parseSize(*size);
            if (!wanted) return std::move(wanted).error();
            // get() borrows from a temporary reference that lives until the end of the full
            // expression, so the image outlasts the write. Storing the raw pointer in a variable
            // first would leave it dangling.
            return outcomeOf(
                writeImage(UIColorKestrane::thumbnailWithSize(fill->get(), *wanted).get(), *out));
        });
    }
    {
        CLI::App* fill = image.add_subcommand(
            "fill",
            "An image of the bounds' size, transparent but for the bounds filled with a colour");
        auto colour = std::make_shared<std::string>(), bounds = std::make_shared<std::string>(),
             out = std::make_shared<std::string>();
        fill->add_option("--color", *colour, "#RRGGBB or #RRGGBBAA")->required();
        fill->add_option("--bounds", *bounds, "X,Y,W,H in points")->required();
        fill->add_option("OUT", *out, "PNG file to write")->required();
        setExample(*fill, "duskveil image fill --color '#0000FF' --bounds 5,5,10,10 blue.png");
        setImageAction(*fill, kWriter, [colour, bounds, out]() -> Outcome {
            Result<objc::Ref<UIColor>> paint = parseColour(*colour);
            if (!paint) return std::move(paint).error();
            // "5,5,10,10" is the origin 5,5 with the width 10 and the height 10. Success means
            // exactly four numbers, which is what makes r[0] to r[3] valid below.
            Result<std::vector<double>> b = parseNumbers(*bounds, ',', 4, "rectangle (X,Y,W,H)");
            if (!b) return std::move(b).error();
            const std::vector<double>& r = *b;
            return outcomeOf(writeImage(
                UIColorKestrane::imageWithColor(paint->get(), CGRectMake(r[0], r[1], r[2], r[3]))
                    .get(),
                *out));
        });
    }
}

}  // namespace

// Builds the `image` command and its operations; nothing is read or drawn until the command line
// has been parsed and the chosen action runs.
void addImageCommand(CLI::App& app) {
    CLI::App* image =
        app.add_subcommand("image",
                           "Colour analysis and transforms of PNG images; \"-\" as IN reads the "
                           "standard input, as OUT writes the standard output");
    // `duskveil image` needs exactly one operation and is refused without one.
    image->require_subcommand(1);
    setExample(*image, "duskveil image round map.png rounded.png --radius 8 --scale 1");
    // A callback is used so that the value lands in the optional only when the option is given.
    // Its range is not checked here but in setImageAction's wrapper, which can return a usage
    // error.
    image->add_option_function<double>(
        "--scale", [](double scale) { scaleOption() = scale; },
        "Pixels per point of the screen (default: $DUSKVEIL_SCREEN_SCALE, else 2)");

    addColourQueries(*image);
    addQuestions(*image);
    addTransforms(*image);
    addMakers(*image);
    addImageDiffCommand(*image);
}

}  // namespace tools
