// A frame's pixels as they travel in one answer line of the app's protocol: the raw RGBA bytes
// in base64, so a frame costs no image encoding in the app and no decoding in its reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim::apps {

std::string encodeFramePixels(const std::vector<std::uint8_t>& rgba);
// The bytes again; none when the text is no base64 or does not hold `expectedBytes` bytes.
std::optional<std::vector<std::uint8_t>> decodeFramePixels(std::string_view text,
                                                           std::size_t expectedBytes);

}  // namespace sim::apps
