#include "sim/device/packages/deb_file.h"

#include <system_error>

#include "sim/device/child_process.h"
#include "support/read_file.h"

namespace sim::packages {

namespace {

// The most a package part may unpack to; a device has room for tweaks, not for disk images.
constexpr std::size_t kPartLimit = 256u << 20;

std::string firstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    // dpkg-deb names itself first; the user knows which tool read the package from the text.
    const std::string prefix = "dpkg-deb: error: ";
    if (line.rfind(prefix, 0) == 0) line.erase(0, prefix.size());
    return line;
}

// One part of the package as a tar stream: `dpkg-deb --ctrl-tarfile` or `--fsys-tarfile`.
Result<std::string> readPart(const std::filesystem::path& file, const char* option) {
    SpawnOptions options;
    options.standardOutput = stream::Pipe{};
    options.standardError = stream::Pipe{};
    // A fixed environment: the same messages in every locale, and no variable of the caller's
    // changes what dpkg-deb does.
    options.environment = std::vector<std::string>{"PATH=/usr/bin:/bin", "LC_ALL=C"};
    Result<ChildProcess> child =
        ChildProcess::spawn(kDpkgDeb, {"dpkg-deb", option, file.string()}, options);
    if (!child) return std::move(child).error();
    Result<CapturedOutput> read = child->readToEnd(kPartLimit);
    if (!read) return std::move(read).error();
    CapturedOutput& output = *read;
    // A child cut short by the limit is not waited for: the ChildProcess ends it.
    ExitStatus status;
    if (!output.truncated) status = child->wait();
    if (output.truncated) return failure(file.string() + ": unpacks to more than 256 MiB");
    if (!status.succeeded()) {
        std::string why = firstLine(output.standardError);
        return failure(file.string() +
                       " is damaged: " + (why.empty() ? "dpkg-deb " + status.describe() : why));
    }
    return std::move(output.standardOutput);
}

// The members of one part of the package.
Result<std::vector<TarMember>> readPartMembers(const std::filesystem::path& file,
                                               const char* option) {
    Result<std::string> part = readPart(file, option);
    if (!part) return std::move(part).error();
    return readTarArchive(*part);
}

// A member's name without its leading "./".
std::string bareName(std::string path) {
    while (path.rfind("./", 0) == 0) path.erase(0, 2);
    return path;
}

}  // namespace

Result<DebFile> readDebFile(const std::filesystem::path& given) {
    std::error_code ec;
    // Absolute, so the name can never be taken for one of dpkg-deb's options.
    std::filesystem::path file = std::filesystem::absolute(given, ec);
    if (ec || !std::filesystem::is_regular_file(file, ec))
        return failure(given.string() + ": no such package file");
    if (support::readWholeFile(file.string(), 8) != "!<arch>\n")
        return failure(given.string() + " is not a Debian package (not an ar archive)");

    DebFile deb;
    bool haveControl = false;
    Result<std::vector<TarMember>> controlPart = readPartMembers(file, "--ctrl-tarfile");
    if (!controlPart)
        return failure(given.string() + ": control part, " + controlPart.error().message);
    for (TarMember& member : *controlPart) {
        std::string name = bareName(member.path);
        if (name.empty() || member.type == MemberType::Directory) continue;
        if (name == "control" && member.type == MemberType::File) {
            Result<std::vector<Paragraph>> parsed = parseParagraphs(member.content);
            if (!parsed)
                return failure(given.string() + ": control file, " + parsed.error().message);
            std::vector<Paragraph>& paragraphs = *parsed;
            if (paragraphs.size() != 1)
                return failure(given.string() + ": the control file must hold one paragraph");
            deb.control = std::move(paragraphs.front());
            haveControl = true;
        }
        deb.controlMembers.push_back(std::move(name));
    }
    if (!haveControl) return failure(given.string() + " has no control file");
    Result<std::vector<TarMember>> dataPart = readPartMembers(file, "--fsys-tarfile");
    if (!dataPart) return failure(given.string() + ": data part, " + dataPart.error().message);
    deb.data = std::move(dataPart).value();
    return deb;
}

}  // namespace sim::packages
