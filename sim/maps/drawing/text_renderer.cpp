/*
 * Finds and loads the text module, then forwards each TextRenderer call to the function table it
 * exports. The table is shared by the whole process through textStack, while each renderer owns
 * one font stack in fonts_. A null fonts_ stands for every failure, whether the module did not
 * load or create gave nothing, and a non-null one implies that the table exists.
 */
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "sim/maps/drawing/text.h"
#include "sim/maps/drawing/text_stack.h"

namespace sim::maps::drawing {

namespace detail {

namespace {

constexpr const char* kModuleName = "libduskveil_text.so";

// Beside the image that holds this code (the installed layout and the build tree's maps
// library), else where the build put it.
std::string modulePath() {
    // dladdr names the image that contains textStack itself, be it the executable or a shared
    // library.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&textStack), &info) && info.dli_fname) {
        std::filesystem::path beside =
            std::filesystem::path(info.dli_fname).parent_path() / kModuleName;
        // With an error code, a path that cannot be examined counts as absent instead of throwing.
        std::error_code ignored;
        if (std::filesystem::exists(beside, ignored)) return beside.string();
    }
    return DUSKVEIL_TEXT_MODULE;
}

const TextStackApi* load() {
    const std::string path = modulePath();
    // Kept for the process's life: its fonts and caches may be in use until exit.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const char* why = nullptr;
    if (module) {
        using Entry = const TextStackApi* (*)();
        if (auto entry = reinterpret_cast<Entry>(dlsym(module, "duskveil_text_stack")))
            return entry();
        why = "it has no duskveil_text_stack";
    } else {
        // dlerror may answer null, hence the "unknown" below.
        why = dlerror();
    }
    std::fprintf(stderr, "duskveil: cannot load the text stack %s (%s): text is not drawn\n",
                 path.c_str(), why ? why : "unknown");
    return nullptr;
}

}  // namespace

const TextStackApi* textStack() {
    // Initialised once, even with threads racing; a failed load is remembered as null, so it is
    // neither retried nor reported again.
    static const TextStackApi* const api = load();
    return api;
}

}  // namespace detail

TextRenderer::TextRenderer() {
    if (const detail::TextStackApi* api = detail::textStack()) fonts_ = api->create();
}

TextRenderer::~TextRenderer() {
    if (fonts_) detail::textStack()->destroy(fonts_);
}

TextSize TextRenderer::measure(std::string_view text, const TextStyle& style) const {
    if (!fonts_) return {};
    return detail::textStack()->measure(fonts_, text, style);
}

bool TextRenderer::draw(MapPicture& picture, std::string_view text, std::size_t left,
                        std::size_t top, std::size_t maxWidth, const TextStyle& style) const {
    // Checked before fonts_, so empty text succeeds even without a text stack.
    if (text.empty()) return true;
    if (!fonts_) return false;
    return detail::textStack()->draw(fonts_, picture, text, left, top, maxWidth, style);
}

TextMask TextRenderer::mask(std::string_view text, const TextStyle& style, double halo,
                            double angle) const {
    if (!fonts_) return {};
    return detail::textStack()->mask(fonts_, text, style, halo, angle);
}

}  // namespace sim::maps::drawing
