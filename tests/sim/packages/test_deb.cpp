/*
 * Builds Debian packages in memory from lists of entries, without judging them, so that malformed
 * ones can be made as easily as good ones. Each entry becomes a tar header and padded content; the
 * control and data tars are then wrapped in an ar archive, which can be written to disk. Names,
 * types and link targets go in as given, and checksums are computed to match, so a fault lies in
 * what the test asked for.
 */
#include "tests/sim/packages/test_deb.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace sim::testing {

namespace {

// `length - 1` octal digits and a NUL, as tar writes numbers.
void putOctal(std::string& header, std::size_t offset, std::size_t length, unsigned long value) {
    // Fills from the last digit backwards, three bits at a time: 0644 in a field of 8 becomes
    // "0000644" and a NUL.
    for (std::size_t i = length - 1; i-- > 0; value >>= 3)
        header[offset + i] = char('0' + (value & 7));
    header[offset + length - 1] = '\0';
}

std::string header(const std::string& name, char type, std::size_t size, const std::string& link,
                   unsigned mode) {
    std::string h(512, '\0');
    std::memcpy(h.data(), name.data(), std::min<std::size_t>(name.size(), 100));
    putOctal(h, 100, 8, mode);
    putOctal(h, 108, 8, 0);
    putOctal(h, 116, 8, 0);
    putOctal(h, 124, 12, size);
    putOctal(h, 136, 12, 0);
    h[156] = type;
    std::memcpy(h.data() + 157, link.data(), std::min<std::size_t>(link.size(), 100));
    // The literal is split because "\000" would be read as a single NUL.
    std::memcpy(h.data() + 257,
                "ustar\0"
                "00",
                8);
    // The checksum is summed with its own field counted as spaces. Six digits and a NUL then
    // replace seven of them, and the eighth stays a space.
    std::memset(h.data() + 148, ' ', 8);
    unsigned long sum = 0;
    for (unsigned char c : h) sum += c;
    putOctal(h, 148, 7, sum);
    return h;
}

void pad(std::string& out) {
    // The outer remainder adds nothing when the size is already a multiple of 512; 700 bytes get
    // 324 more.
    out.append((512 - out.size() % 512) % 512, '\0');
}

}  // namespace

std::string tarArchive(const std::vector<TarEntry>& entries) {
    std::string out;
    for (const TarEntry& e : entries) {
        if (e.path.size() > 100) {
            out += header("././@LongLink", 'L', e.path.size() + 1, "", 0644);
            out += e.path;
            out += '\0';
            pad(out);
        }
        // For other types, content is ignored and the size is zero.
        std::size_t size = e.type == '0' || e.type == 'x' ? e.content.size() : 0;
        out += header(e.path, e.type, size, e.link, e.mode);
        if (size) {
            out += e.content;
            pad(out);
        }
    }
    out.append(1024, '\0');
    return out;
}

std::string arArchive(const std::vector<std::pair<std::string, std::string>>& members) {
    std::string out = "!<arch>\n";
    for (const auto& [name, bytes] : members) {
        char h[61];
        // The fields make 60 bytes; the 61st holds snprintf's NUL and is not copied.
        std::snprintf(h, sizeof h, "%-16s%-12s%-6s%-6s%-8s%-10zu`\n", name.c_str(), "0", "0", "0",
                      "100644", bytes.size());
        out.append(h, 60);
        out += bytes;
        // Members start at even offsets; the recorded size leaves this byte out.
        if (bytes.size() % 2) out += '\n';
    }
    return out;
}

std::string TestPackage::bytes() const {
    std::vector<TarEntry> controlPart = {file("./control", control)};
    controlPart.insert(controlPart.end(), moreControl.begin(), moreControl.end());
    return arArchive({{"debian-binary", "2.0\n"},
                      {"control.tar", tarArchive(controlPart)},
                      {"data.tar", tarArchive(data)}});
}

std::filesystem::path TestPackage::write(const std::filesystem::path& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes();
    if (!out) throw std::runtime_error("cannot write " + path.string());
    return path;
}

TarEntry file(std::string path, std::string content, unsigned mode) {
    return {std::move(path), '0', std::move(content), "", mode};
}

TarEntry folder(std::string path) {
    return {std::move(path), '5', "", "", 0755};
}

TarEntry link(std::string path, std::string target) {
    return {std::move(path), '2', "", std::move(target), 0777};
}

}  // namespace sim::testing
