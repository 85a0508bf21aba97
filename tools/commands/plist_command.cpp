// duskveil plist print|lint|convert FILE: property-list files of this machine, as plutil -p,
// -lint and -convert treat them, through the project's property-list layer and its limits
// (1 MiB, 512 levels, UTF-8 text), so that a file this command accepts is one the system reads.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

#include "platform/foundation/PropertyList.h"
#include "support/atomic_write.h"
#include "support/file_descriptor.h"
#include "tools/commands/command.h"
#include "tools/commands/json_output.h"
#include "tools/commands/property_list_text.h"

namespace tools {

namespace {

struct PlistOptions {
    std::string file;
    std::string format;
    std::string out;  // convert's output; "" for FILE itself, "-" for the standard output
};

std::string shownName(const std::string& file) {
    return "\"" + file + "\"";
}

Outcome printCommand(const PlistOptions& options) {
    Result<objc::Ref<objc::Object>> value =
        readPropertyListFile(options.file, shownName(options.file));
    if (!value) return std::move(value).error();
    if (jsonWanted()) {
        Result<Json> json = jsonValue(value->get());
        if (!json) return std::move(json).error();
        printJson(*json);
        return kSuccess;
    }
    std::printf("%s\n", printedValue(value->get()).c_str());
    return kSuccess;
}

Outcome lintCommand(const PlistOptions& options) {
    Result<objc::Ref<objc::Object>> value =
        readPropertyListFile(options.file, shownName(options.file));
    if (!value) return std::move(value).error();
    std::printf("%s: OK\n", options.file.c_str());
    return kSuccess;
}

// The value in the format asked for, or why it cannot be written so.
Result<std::string> encoded(const objc::Object* value, const std::string& format) {
    if (format == "json") {
        Result<Json> json = jsonValue(value);
        if (!json) return failure("cannot convert to JSON: " + json.error().message);
        return json->dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    }
    std::string bytes = format == "binary" ? foundation::binaryPropertyList(value)
                                           : foundation::xmlPropertyList(value);
    if (bytes.empty())
        return failure("the value cannot be written as a " + format + " property list");
    return bytes;
}

Outcome convertCommand(const PlistOptions& options) {
    Result<objc::Ref<objc::Object>> value =
        readPropertyListFile(options.file, shownName(options.file), ReadFor::Rewriting);
    if (!value) return std::move(value).error();
    Result<std::string> bytes = encoded(value->get(), options.format);
    if (!bytes) return std::move(bytes).error();
    if (options.out == "-") {
        if (!support::writeAll(STDOUT_FILENO, *bytes))
            return failure("cannot write the standard output");
        return kSuccess;
    }
    // As plutil -convert: FILE itself is replaced unless another output is named; whole, in
    // one rename, so that a reader sees the old file or the new one.
    const std::string target = options.out.empty() ? options.file : options.out;
    support::AtomicWriteOptions write;
    write.mode = 0666;  // as any new file of the user's, narrowed by the umask
    if (support::AtomicWrite written = support::writeFileAtomically(target, *bytes, write);
        !written)
        return failure("cannot write \"" + target + "\": " + written.error().message);
    return kSuccess;
}

}  // namespace

void addPlistCommand(CLI::App& app) {
    auto options = std::make_shared<PlistOptions>();
    CLI::App* plist =
        app.add_subcommand("plist", "Print, check and convert property-list files, as plutil does");
    plist->require_subcommand(1);
    setExample(*plist, "duskveil plist print Info.plist");

    CLI::App* print = plist->add_subcommand("print", "Print a property list's value (plutil -p)");
    print->add_option("FILE", options->file, "A property-list file, XML or binary")->required();
    setExample(*print, "duskveil plist print --json Root.plist");
    setAction(*print, {.device = DeviceUse::None, .json = true},
              [options] { return printCommand(*options); });

    CLI::App* lint = plist->add_subcommand(
        "lint", "Check that the property-list layer reads a file (plutil -lint)");
    lint->add_option("FILE", options->file, "A property-list file, XML or binary")->required();
    setExample(*lint, "duskveil plist lint Root.plist");
    setAction(*lint, {.device = DeviceUse::None}, [options] { return lintCommand(*options); });

    CLI::App* convert = plist->add_subcommand(
        "convert", "Rewrite a property list as XML, binary or JSON (plutil -convert)");
    convert->add_option("FILE", options->file, "A property-list file, XML or binary")->required();
    convert
        ->add_option("--format", options->format,
                     "xml1, binary1 or json, as plutil names them (also xml, binary)")
        ->option_text("FORMAT")
        ->required()
        ->transform(CLI::Validator(
            [](std::string& format) -> std::string {
                if (format == "xml1") format = "xml";
                if (format == "binary1") format = "binary";
                if (format == "xml" || format == "binary" || format == "json") return "";
                return "\"" + format + "\" is no format: write xml1, binary1 or json";
            },
            "xml1|binary1|json"));
    convert->add_option("-o,--out", options->out,
                        "Write here instead of replacing FILE; - for the standard output");
    setExample(*convert, "duskveil plist convert settings.plist --format xml1 -o -");
    setAction(*convert, {.device = DeviceUse::None},
              [options] { return convertCommand(*options); });
}

}  // namespace tools
