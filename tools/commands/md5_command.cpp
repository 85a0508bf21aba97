// duskveil md5 TEXT: the MD5 digest of a text as the utility library gives it.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "tools/commands/command.h"
#include "tweakutils/NSString+MD5.h"

namespace tools {

namespace {

struct Md5Options {
    std::string text;
    bool fromStdin = false;
};

void md5Command(const Md5Options& options) {
    std::string text = options.text;
    if (options.fromStdin) {
        // Read whole, zero bytes included: a text from a file may hold U+0000.
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        if (std::cin.bad()) throw CommandError("cannot read the standard input");
    }
    std::printf("%s\n", NSStringMD5::MD5(NSString::string(text))->UTF8String());
}

}  // namespace

void addMd5Command(CLI::App& app) {
    auto options = std::make_shared<Md5Options>();
    CLI::App* md5 = app.add_subcommand(
        "md5", "Print the MD5 digest of a text's UTF-8 bytes as 32 lower-case hexadecimal digits");
    CLI::Option* text = md5->add_option("TEXT", options->text, "The text to digest");
    CLI::Option* fromStdin =
        md5->add_flag("--stdin", options->fromStdin,
                      "Digest the standard input instead (all of it, zero bytes included)");
    text->excludes(fromStdin);
    md5->callback([options, text, fromStdin] {
        if (text->count() == 0 && fromStdin->count() == 0) {
            throw CommandError("md5: give a TEXT, or --stdin");
        }
        md5Command(*options);
    });
}

}  // namespace tools
