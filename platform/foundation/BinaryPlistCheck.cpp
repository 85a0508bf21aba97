// The binary property-list check: one walk over the object table with an explicit stack.
#include "platform/foundation/PropertyListCheck.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace foundation::detail {

namespace {

constexpr std::size_t kHeaderSize = 8;  // "bplist00"
constexpr std::size_t kTrailerSize = 32;

std::uint64_t readBigEndian(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The layout that the trailer describes, checked against the file's size.
struct Layout {
    std::string_view bytes;
    std::size_t offsetSize, refSize, objectCount, topObject, offsetTable;

    static std::optional<Layout> of(std::string_view bytes) {
        if (bytes.size() < kHeaderSize + kTrailerSize || bytes.substr(0, 6) != "bplist")
            return std::nullopt;
        std::size_t trailer = bytes.size() - kTrailerSize;
        Layout l{bytes,
                 static_cast<unsigned char>(bytes[trailer + 6]),
                 static_cast<unsigned char>(bytes[trailer + 7]),
                 0,
                 0,
                 0};
        std::uint64_t count = readBigEndian(bytes, trailer + 8, 8);
        std::uint64_t top = readBigEndian(bytes, trailer + 16, 8);
        std::uint64_t table = readBigEndian(bytes, trailer + 24, 8);
        if (l.offsetSize < 1 || l.offsetSize > 8 || l.refSize < 1 || l.refSize > 8)
            return std::nullopt;
        if (count == 0 || top >= count || table < kHeaderSize || table > trailer)
            return std::nullopt;
        if (count > (trailer - table) / l.offsetSize) return std::nullopt;  // the table must fit
        l.objectCount = static_cast<std::size_t>(count);
        l.topObject = static_cast<std::size_t>(top);
        l.offsetTable = static_cast<std::size_t>(table);
        return l;
    }

    std::optional<std::size_t> offsetOf(std::size_t object) const {
        std::uint64_t offset = readBigEndian(bytes, offsetTable + object * offsetSize, offsetSize);
        if (offset < kHeaderSize || offset >= offsetTable) return std::nullopt;
        return static_cast<std::size_t>(offset);
    }
};

// The length that follows a marker whose low nibble is 0xF, read at `at` (which it advances);
// nullopt when it is malformed.
std::optional<std::uint64_t> extendedCount(const Layout& l, std::size_t& at) {
    if (at >= l.offsetTable) return std::nullopt;
    unsigned intMarker = static_cast<unsigned char>(l.bytes[at++]);
    if ((intMarker >> 4) != 0x1 || (intMarker & 0xF) > 3) return std::nullopt;
    std::size_t width = std::size_t{1} << (intMarker & 0xF);
    if (width > l.offsetTable - at) return std::nullopt;
    std::uint64_t count = readBigEndian(l.bytes, at, width);
    at += width;
    return count;
}

// True when the object is a string (ASCII or UTF-16) holding a NUL character. libplist 2.2
// aborts the process (an assertion in plist_get_key_val) when such a string is a dictionary
// key; as a value it is harmless. Other objects as keys libplist refuses by itself.
bool isStringWithNul(const Layout& l, std::size_t object) {
    auto offset = l.offsetOf(object);
    if (!offset) return false;
    std::size_t at = *offset;
    unsigned marker = static_cast<unsigned char>(l.bytes[at++]);
    unsigned kind = marker >> 4;
    if (kind != 0x5 && kind != 0x6) return false;
    std::uint64_t count = marker & 0xF;
    if (count == 0xF) {
        auto extended = extendedCount(l, at);
        if (!extended) return false;
        count = *extended;
    }
    const std::size_t unit = kind == 0x6 ? 2 : 1;
    if (count > (l.offsetTable - at) / unit) return false;  // libplist refuses it as cut short
    for (std::uint64_t i = 0; i < count; ++i, at += unit) {
        if (readBigEndian(l.bytes, at, unit) == 0) return true;
    }
    return false;
}

// The text of an ASCII string object, or nullopt for any other object.
std::optional<std::string_view> asciiStringOf(const Layout& l, std::size_t object) {
    auto offset = l.offsetOf(object);
    if (!offset) return std::nullopt;
    std::size_t at = *offset;
    unsigned marker = static_cast<unsigned char>(l.bytes[at++]);
    if ((marker >> 4) != 0x5) return std::nullopt;
    std::uint64_t count = marker & 0xF;
    if (count == 0xF) {
        auto extended = extendedCount(l, at);
        if (!extended) return std::nullopt;
        count = *extended;
    }
    if (count > l.offsetTable - at) return std::nullopt;
    return l.bytes.substr(at, static_cast<std::size_t>(count));
}

// False when libplist will not hand over the object's own value: a UTF-16 string holding a
// lone surrogate (libplist drops it) or an integer past 64 bits (libplist keeps the low ones).
bool scalarKeptExactly(const Layout& l, std::size_t object) {
    auto offset = l.offsetOf(object);
    if (!offset) return true;  // libplist refuses what the walk refuses
    std::size_t at = *offset;
    unsigned marker = static_cast<unsigned char>(l.bytes[at++]);
    if (marker == 0x14) {  // a 16-byte integer: exact when its high half is zero
        if (16 > l.offsetTable - at) return true;
        return readBigEndian(l.bytes, at, 8) == 0;
    }
    if ((marker >> 4) != 0x6) return true;
    std::uint64_t count = marker & 0xF;
    if (count == 0xF) {
        auto extended = extendedCount(l, at);
        if (!extended) return true;
        count = *extended;
    }
    if (count > (l.offsetTable - at) / 2) return true;
    for (std::uint64_t i = 0; i < count; ++i, at += 2) {
        auto unit = readBigEndian(l.bytes, at, 2);
        if (unit >= 0xDC00 && unit <= 0xDFFF) return false;  // a low surrogate with no high one
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 == count) return false;
            auto next = readBigEndian(l.bytes, at + 2, 2);
            if (next < 0xDC00 || next > 0xDFFF) return false;
            ++i, at += 2;
        }
    }
    return true;
}

// The references a container object holds (none for a scalar); nullopt when malformed.
std::optional<std::vector<std::size_t>> referencesOf(const Layout& l, std::size_t object) {
    auto offset = l.offsetOf(object);
    if (!offset) return std::nullopt;
    std::size_t at = *offset;
    unsigned marker = static_cast<unsigned char>(l.bytes[at++]);
    unsigned kind = marker >> 4;
    bool isContainer = kind == 0xA || kind == 0xC || kind == 0xD;  // array, set, dictionary
    if (!isContainer) return std::vector<std::size_t>{};
    std::uint64_t count = marker & 0xF;
    if (count == 0xF) {  // the count follows as an integer object
        auto extended = extendedCount(l, at);
        if (!extended) return std::nullopt;
        count = *extended;
    }
    std::uint64_t refs = kind == 0xD ? 2 * count : count;
    if (count > l.offsetTable || refs > (l.offsetTable - at) / l.refSize) return std::nullopt;
    std::vector<std::size_t> children;
    children.reserve(static_cast<std::size_t>(refs));
    for (std::uint64_t i = 0; i < refs; ++i, at += l.refSize) {
        std::uint64_t child = readBigEndian(l.bytes, at, l.refSize);
        if (child >= l.objectCount) return std::nullopt;
        const bool isKey = kind == 0xD && i < count;  // a dictionary's keys come first
        if (isKey && isStringWithNul(l, static_cast<std::size_t>(child))) return std::nullopt;
        children.push_back(static_cast<std::size_t>(child));
    }
    return children;
}

}  // namespace

std::optional<CheckedPropertyList> checkBinaryPropertyList(std::string_view bytes,
                                                           const PropertyListLimits& limits) {
    auto layout = Layout::of(bytes);
    if (!layout) return std::nullopt;
    CheckedPropertyList checked;
    // Depth-first walk with an explicit stack. For each finished object, `height` remembers how
    // many levels it spans and `expanded` how many values libplist makes of it (itself and a copy
    // of every child at every reference), so an object shared by many containers is walked once.
    enum class State : std::uint8_t { Unvisited, OnPath, Done };
    std::vector<State> state(layout->objectCount, State::Unvisited);
    std::vector<std::size_t> height(layout->objectCount, 0);
    std::vector<std::uint64_t> expanded(layout->objectCount, 0);
    struct Frame {
        std::size_t object;
        std::vector<std::size_t> children;
        std::size_t next = 0;
        std::size_t tallestChild = 0;
        std::uint64_t expandedChildren = 0;
    };
    // Sums saturate just past the limit, so that no count can overflow.
    const std::uint64_t pastLimit = std::uint64_t{limits.maxExpandedValues} + 1;
    auto addCapped = [pastLimit](std::uint64_t& sum, std::uint64_t more) {
        sum = more >= pastLimit - sum ? pastLimit : sum + more;
    };
    std::vector<Frame> path;
    auto enter = [&](std::size_t object) {
        auto children = referencesOf(*layout, object);
        if (!children) return false;
        if (children->empty()) {
            if (!scalarKeptExactly(*layout, object)) checked.everyValueExact = false;
            auto ascii = asciiStringOf(*layout, object);
            if (ascii && ascii->find('\0') != std::string_view::npos)
                checked.asciiStringsWithNul = true;
        }
        state[object] = State::OnPath;
        path.push_back(Frame{object, std::move(*children)});
        return path.size() <= limits.maxDepth;
    };
    if (!enter(layout->topObject)) return std::nullopt;
    while (!path.empty()) {
        Frame& frame = path.back();
        if (frame.next == frame.children.size()) {
            std::size_t spans = frame.tallestChild + 1;
            std::uint64_t values = 1;
            addCapped(values, frame.expandedChildren);
            if (values > limits.maxExpandedValues) return std::nullopt;
            height[frame.object] = spans;
            expanded[frame.object] = values;
            state[frame.object] = State::Done;
            path.pop_back();
            if (!path.empty()) {
                if (spans > path.back().tallestChild) path.back().tallestChild = spans;
                addCapped(path.back().expandedChildren, values);
            }
            continue;
        }
        std::size_t child = frame.children[frame.next++];
        switch (state[child]) {
            case State::OnPath:
                return std::nullopt;  // a cycle
            case State::Done:
                if (path.size() + height[child] > limits.maxDepth) return std::nullopt;
                if (height[child] > frame.tallestChild) frame.tallestChild = height[child];
                addCapped(frame.expandedChildren, expanded[child]);
                if (frame.expandedChildren > limits.maxExpandedValues) return std::nullopt;
                break;
            case State::Unvisited:
                if (!enter(child)) return std::nullopt;
                break;
        }
    }
    return checked;
}

std::size_t binaryTopObject(std::string_view bytes) {
    auto layout = Layout::of(bytes);
    return layout ? layout->topObject : 0;
}

std::vector<std::size_t> binaryReferences(std::string_view bytes, std::size_t object) {
    auto layout = Layout::of(bytes);
    if (!layout || object >= layout->objectCount) return {};
    return referencesOf(*layout, object).value_or(std::vector<std::size_t>{});
}

std::optional<std::string_view> binaryAsciiStringWithNul(std::string_view bytes,
                                                         std::size_t object) {
    auto layout = Layout::of(bytes);
    if (!layout || object >= layout->objectCount) return std::nullopt;
    auto text = asciiStringOf(*layout, object);
    if (!text || text->find('\0') == std::string_view::npos) return std::nullopt;
    return text;
}

}  // namespace foundation::detail
