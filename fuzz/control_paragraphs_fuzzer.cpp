// Control paragraphs are read from every package's control file and from the device's status
// file. Any text must give an error or paragraphs that, written out and read again, are the
// same; every field read as a relation must give an error or clauses.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/device/packages/control_paragraphs.h"
#include "sim/device/packages/package_relations.h"

namespace {

void require(bool holds) {
    if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sim::packages;
    sim::Result<std::vector<Paragraph>> parsed =
        parseParagraphs(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed) return 0;
    const std::vector<Paragraph>& paragraphs = *parsed;
    sim::Result<std::vector<Paragraph>> reparsed = parseParagraphs(formatParagraphs(paragraphs));
    require(reparsed.ok());  // what was formatted reads back
    const std::vector<Paragraph>& again = *reparsed;
    require(again.size() == paragraphs.size());
    for (std::size_t i = 0; i < again.size(); ++i)
        require(again[i].fields() == paragraphs[i].fields());
    for (const Paragraph& paragraph : paragraphs) {
        for (const auto& [name, value] : paragraph.fields()) {
            sim::Result<std::vector<Alternatives>> clauses = parseRelations(value);
            if (!clauses) continue;
            for (const Alternatives& clause : *clauses) {
                require(!clause.empty());
                for (const Relation& r : clause) {
                    require(isPackageName(r.package));
                    require(r.op.empty() || isVersion(r.version));
                    if (!r.op.empty())
                        require(r.satisfiedBy(r.version) == (r.op.find('=') != std::string::npos));
                }
            }
        }
    }
    return 0;
}
