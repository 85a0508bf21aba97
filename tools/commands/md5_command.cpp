// duskveil md5 TEXT: the MD5 digest of a text as the utility library gives it; --stdin and
// --file PATH digest a stream of bytes as it arrives, in fixed-size blocks, so that memory
// stays the same however long the input is.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/commoncrypto/CommonDigest.h"
#include "support/file_descriptor.h"
#include "tools/commands/command.h"
#include "tools/commands/json_output.h"
#include "tweakutils/NSString+MD5.h"

namespace tools {

namespace {

// Large enough that the per-call cost vanishes beside the digest, small enough for any stack
// of the tool's and for the caches.
constexpr std::size_t kBlockBytes = std::size_t{1} << 18;

struct Md5Options {
    std::string text;
    bool fromStdin = false;
    std::optional<std::string> file;
};

// The digest of every byte the descriptor gives until its end, zero bytes included.
Result<std::string> digestStream(int fd, const std::string& what) {
    std::vector<char> block(kBlockBytes);
    CC_MD5_CTX context;
    CC_MD5_Init(&context);
    for (;;) {
        long got = support::readSome(fd, block.data(), block.size());
        if (got < 0) return failure("cannot read " + what + ": " + std::strerror(errno));
        if (got == 0) break;
        CC_MD5_Update(&context, block.data(), static_cast<CC_LONG>(got));
    }
    unsigned char digest[CC_MD5_DIGEST_LENGTH];
    CC_MD5_Final(digest, &context);
    char text[2 * CC_MD5_DIGEST_LENGTH + 1];
    for (CC_LONG i = 0; i < CC_MD5_DIGEST_LENGTH; ++i)
        std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return std::string(text);
}

Result<std::string> digestFile(const std::string& path) {
    support::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) return failure("cannot open \"" + path + "\": " + std::strerror(errno));
    return digestStream(file.get(), "\"" + path + "\"");
}

Outcome md5Command(const Md5Options& options) {
    Result<std::string> digest =
        options.fromStdin ? digestStream(STDIN_FILENO, "the standard input")
        : options.file
            ? digestFile(*options.file)
            : Result<std::string>(NSStringMD5::MD5(NSString::string(options.text))->utf8());
    if (!digest) return std::move(digest).error();
    if (jsonWanted())
        printJson(Json{{"md5", *digest}});
    else
        std::printf("%s\n", digest->c_str());
    return kSuccess;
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
    CLI::Option* file =
        md5->add_option("--file", options->file, "Digest the bytes of the file at PATH instead")
            ->type_name("PATH");
    text->excludes(fromStdin);
    text->excludes(file);
    fromStdin->excludes(file);
    setExample(*md5, "duskveil md5 'Hello, world'");
    setAction(*md5, {.device = DeviceUse::None, .json = true},
              [options, text, fromStdin, file]() -> Outcome {
                  if (text->count() == 0 && fromStdin->count() == 0 && file->count() == 0)
                      return usageError("give a TEXT, --stdin or --file PATH");
                  return md5Command(*options);
              });
}

}  // namespace tools
