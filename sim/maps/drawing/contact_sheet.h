// A contact sheet a person can read: a header row naming each column, and left of each row of
// pictures its title and subtitle, all drawn as text (see text.h).
#pragma once

#include <string>
#include <vector>

#include "sim/maps/drawing/map_picture.h"

namespace sim::maps::drawing {

struct SheetRow {
    std::string title;                        // e.g. the app's name
    std::string subtitle;                     // e.g. the map's class
    std::vector<const MapPicture*> pictures;  // one per column; missing ones leave a gap
};

// The band under the column titles that holds the legend, when there is one.
inline constexpr std::size_t kSheetLegendHeight = 22;

struct SheetLayout {
    std::size_t gap = 8;            // between pictures, and around them
    std::size_t labelWidth = 200;   // the band left of the pictures that holds each row's label
    std::size_t headerHeight = 30;  // the band above the pictures that holds the column titles
    std::uint8_t background = 64;   // grey, 0...255
};

// Every cell is as large as the largest picture. Column titles sit at the left of their
// column in the header band; a legend, when given, is one line under them, across the sheet;
// a row's title (bold) and subtitle sit at the top of its label band. An empty sheet when
// there are no rows or no columns.
MapPicture labelledContactSheet(const std::vector<std::string>& columnTitles,
                                const std::vector<SheetRow>& rows, const SheetLayout& layout = {},
                                const std::string& legend = {});

}  // namespace sim::maps::drawing
