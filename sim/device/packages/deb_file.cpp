#include "sim/device/packages/deb_file.h"

#include <fstream>
#include <system_error>

#include "sim/device/child_process.h"
#include "sim/device/packages/package_error.h"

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
std::string readPart(const std::filesystem::path& file, const char* option) {
    SpawnOptions options;
    options.pipeStdout = true;
    options.pipeStderr = true;
    // A fixed environment: the same messages in every locale, and no variable of the caller's
    // changes what dpkg-deb does.
    options.environment = std::vector<std::string>{"PATH=/usr/bin:/bin", "LC_ALL=C"};
    CapturedOutput output;
    ExitStatus status;
    try {
        ChildProcess child =
            ChildProcess::spawn(kDpkgDeb, {"dpkg-deb", option, file.string()}, options);
        output = child.readToEnd(kPartLimit);
        status = child.wait();  // a child cut short by the limit is ended by its owner below
        if (output.truncated) throw PackageError(file.string() + ": unpacks to more than 256 MiB");
    } catch (const std::system_error& e) {
        throw PackageError(std::string("cannot run ") + kDpkgDeb + ": " + e.code().message());
    }
    if (!status.succeeded()) {
        std::string why = firstLine(output.standardError);
        throw PackageError(file.string() +
                           " is damaged: " + (why.empty() ? "dpkg-deb " + status.describe() : why));
    }
    return std::move(output.standardOutput);
}

// A member's name without its leading "./".
std::string bareName(std::string path) {
    while (path.rfind("./", 0) == 0) path.erase(0, 2);
    return path;
}

}  // namespace

DebFile readDebFile(const std::filesystem::path& given) {
    std::error_code ec;
    // Absolute, so the name can never be taken for one of dpkg-deb's options.
    std::filesystem::path file = std::filesystem::absolute(given, ec);
    if (ec || !std::filesystem::is_regular_file(file, ec))
        throw PackageError(given.string() + ": no such package file");
    {
        std::ifstream in(file, std::ios::binary);
        char magic[8] = {};
        in.read(magic, sizeof magic);
        if (!in || std::string_view(magic, sizeof magic) != "!<arch>\n")
            throw PackageError(given.string() + " is not a Debian package (not an ar archive)");
    }

    DebFile deb;
    bool haveControl = false;
    std::vector<TarMember> controlPart;
    try {
        controlPart = readTarArchive(readPart(file, "--ctrl-tarfile"));
    } catch (const PackageError& e) {
        throw PackageError(given.string() + ": control part, " + e.what());
    }
    for (TarMember& member : controlPart) {
        std::string name = bareName(member.path);
        if (name.empty() || member.type == MemberType::Directory) continue;
        if (name == "control" && member.type == MemberType::File) {
            Result<std::vector<Paragraph>> parsed = parseParagraphs(member.content);
            if (!parsed)
                throw PackageError(given.string() + ": control file, " + parsed.error().message);
            std::vector<Paragraph>& paragraphs = *parsed;
            if (paragraphs.size() != 1)
                throw PackageError(given.string() + ": the control file must hold one paragraph");
            deb.control = std::move(paragraphs.front());
            haveControl = true;
        }
        deb.controlMembers.push_back(std::move(name));
    }
    if (!haveControl) throw PackageError(given.string() + " has no control file");
    try {
        deb.data = readTarArchive(readPart(file, "--fsys-tarfile"));
    } catch (const PackageError& e) {
        throw PackageError(given.string() + ": data part, " + e.what());
    }
    return deb;
}

}  // namespace sim::packages
