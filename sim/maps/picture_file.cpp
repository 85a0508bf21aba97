#include "sim/maps/picture_file.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "sim/maps/drawing/quick_png.h"
#include "support/atomic_write.h"
#include "support/read_file.h"

namespace sim::maps {

Status writePng(const drawing::MapPicture& picture, const std::string& hostPath) {
    std::optional<std::vector<std::uint8_t>> png = drawing::encodePngQuickly(picture);
    if (!png) return failure("the picture could not be encoded as PNG");
    return writePngBytes(*png, hostPath);
}

Status writePngBytes(const std::vector<std::uint8_t>& png, const std::string& hostPath) {
    // Atomically, through a temporary file of a unique name: a reader never sees half a
    // picture, and a FIFO, device or folder at the path is refused instead of written into.
    support::AtomicWriteOptions options;
    options.mode = 0666;  // narrowed by the umask, as any new file of the user's
    // A picture can be drawn again; flushing each of the demo's 33 to the disk would add about
    // a third of a second to a two-second run for nothing a user needs.
    options.flush = false;
    const std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
    if (support::AtomicWrite written = support::writeFileAtomically(hostPath, bytes, options);
        !written)
        return failure("cannot write " + hostPath + ": " + written.error().message);
    return {};
}

std::optional<drawing::MapPicture> readPng(const std::string& hostPath) {
    // A map picture's PNG is bounded by the surface's side: a generous limit.
    constexpr std::size_t kPngLimit = 64u << 20;
    std::optional<std::string> bytes = support::readWholeFile(hostPath, kPngLimit);
    if (!bytes) return std::nullopt;
    return drawing::decodePng(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
}

}  // namespace sim::maps
