// The dominant-colour analysis written out literally, as the oracle for the fast one: a count
// table keyed by the text "%i,%i,%i", keys split at "," to read the triple back, a comparison
// sort by count (equal counts by ascending red, green, blue, the library's tie rule), and a
// walk that compares each triple with every triple kept before it. Slow on purpose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/foundation/NSDictionary.h"
#include "platform/uikit/UIImage.h"
#include "tweakutils/detail/MainColours.h"

namespace literal {

std::vector<UIColorKestrane::detail::CountedTriple> keptTriples(const std::uint8_t* rgba,
                                                                std::size_t pixels, int spread,
                                                                int separation);

// mainColoursInImage:detail: from the sampling bitmap to the dictionary, every step literal.
objc::Ref<NSDictionary> mainColoursInImage(const UIImage* image, std::int32_t detail);

}  // namespace literal
