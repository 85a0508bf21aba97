// Property lists built byte by byte: nestings and cycles no ordinary writer makes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace detail_plists {

inline void appendBigEndian(std::string& out, std::uint64_t value, int width) {
    for (int b = width - 1; b >= 0; --b) out += static_cast<char>((value >> (8 * b)) & 0xFF);
}

// A binary list whose objects are given as marker bytes plus references to other objects.
struct BinaryObject {
    std::string marker;
    std::vector<std::uint64_t> refs;
};

inline std::string binaryPlist(const std::vector<BinaryObject>& objects) {
    const int refSize = objects.size() > 0xFFFF ? 3 : 2, offsetSize = 3;
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const auto& object : objects) {
        offsets.push_back(out.size());
        out += object.marker;
        for (auto ref : object.refs) appendBigEndian(out, ref, refSize);
    }
    std::uint64_t table = out.size();
    for (auto offset : offsets) appendBigEndian(out, offset, offsetSize);
    out += std::string(6, '\0');
    out += static_cast<char>(offsetSize);
    out += static_cast<char>(refSize);
    appendBigEndian(out, objects.size(), 8);
    appendBigEndian(out, 0, 8);  // the top object
    appendBigEndian(out, table, 8);
    return out;
}

}  // namespace detail_plists

// {"k": [[[...]]]}: a dictionary at the top, then arrays, `depth` containers in all.
inline std::string deepBinaryPlist(std::size_t depth) {
    using detail_plists::BinaryObject;
    std::vector<BinaryObject> objects;
    objects.push_back({"\xD1", {1, 2}});  // {key: value}
    objects.push_back({"\x51k", {}});     // "k"
    for (std::size_t level = 2; level <= depth; ++level) {
        bool last = level == depth;
        objects.push_back(last ? BinaryObject{"\xA0", {}}
                               : BinaryObject{"\xA1", {objects.size() + 1}});
    }
    return detail_plists::binaryPlist(objects);
}

// {"k": a} where the array a holds itself.
inline std::string cyclicBinaryPlist() {
    return detail_plists::binaryPlist({{"\xD1", {1, 2}}, {"\x51k", {}}, {"\xA1", {2}}});
}

// <dict><key>k</key><array><array>... `depth` containers; closed or cut off after the openings.
inline std::string deepXmlPlist(std::size_t depth, bool closed) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>k</key>";
    out.reserve(out.size() + depth * 16);
    for (std::size_t i = 1; i < depth; ++i) out += "<array>";
    if (!closed) return out;
    for (std::size_t i = 1; i < depth; ++i) out += "</array>";
    return out + "</dict></plist>";
}
