/*
 * Lays out pictures in a grid of equal cells on one opaque grey sheet, with titles, legend and row
 * labels drawn as text. A first pass over the pictures finds the cell size, which fixes the
 * sheet's size. The pixel buffer must be sized and filled before any drawing, since text and
 * pictures go straight into it.
 */
#include "sim/maps/drawing/contact_sheet.h"

#include <algorithm>

#include "sim/maps/drawing/text.h"

namespace sim::maps::drawing {

namespace {

constexpr TextStyle kColumnTitle{14, true, {0.92, 0.92, 0.92}};
constexpr TextStyle kRowTitle{15, true, {1, 1, 1}};
constexpr TextStyle kRowSubtitle{12, false, {0.75, 0.78, 0.82}};
constexpr TextStyle kLegend{13, false, {0.85, 0.85, 0.78}};

}  // namespace

MapPicture labelledContactSheet(const std::vector<std::string>& columnTitles,
                                const std::vector<SheetRow>& rows, const SheetLayout& layout,
                                const std::string& legend) {
    MapPicture sheet;
    const std::size_t columns = columnTitles.size();
    if (rows.empty() || columns == 0) return sheet;
    std::size_t cellWidth = 0, cellHeight = 0;
    for (const SheetRow& row : rows) {
        for (const MapPicture* p : row.pictures) {
            if (!p) continue;
            cellWidth = std::max(cellWidth, p->width);
            cellHeight = std::max(cellHeight, p->height);
        }
    }
    const std::size_t gap = layout.gap;
    const std::size_t picturesLeft = layout.labelWidth + gap;
    const std::size_t legendHeight = legend.empty() ? 0 : kSheetLegendHeight;
    const std::size_t picturesTop = layout.headerHeight + legendHeight + gap;
    // Each column brings its own gap on the right: with the default layout, two columns 100 wide
    // start at 208 and give 208 + 2 * 108 = 424.
    sheet.width = picturesLeft + columns * (cellWidth + gap);
    sheet.height = picturesTop + rows.size() * (cellHeight + gap);
    sheet.rgba.assign(sheet.width * sheet.height * 4, layout.background);
    // The fill above also wrote the grey into the alpha bytes, so every fourth byte is now made
    // opaque.
    for (std::size_t i = 3; i < sheet.rgba.size(); i += 4) sheet.rgba[i] = 255;

    const TextRenderer text;
    for (std::size_t c = 0; c < columns; ++c) {
        std::size_t left = picturesLeft + c * (cellWidth + gap);
        // Sizes are unsigned, so a header lower than 20 would wrap round to a huge offset; the
        // default of 30 gives 10.
        std::size_t top = layout.headerHeight > 20 ? layout.headerHeight - 20 : 0;
        text.draw(sheet, columnTitles[c], left, top, cellWidth, kColumnTitle);
    }
    if (!legend.empty())
        text.draw(sheet, legend, picturesLeft, layout.headerHeight + 2, sheet.width - picturesLeft,
                  kLegend);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const SheetRow& row = rows[r];
        std::size_t top = picturesTop + r * (cellHeight + gap);
        std::size_t labelWidth = layout.labelWidth > gap ? layout.labelWidth - gap : 0;
        text.draw(sheet, row.title, gap, top, labelWidth, kRowTitle);
        text.draw(sheet, row.subtitle, gap, top + 22, labelWidth, kRowSubtitle);
        // Pictures beyond the last column title are not drawn, and a short row leaves its
        // remaining cells as background.
        for (std::size_t c = 0; c < std::min(columns, row.pictures.size()); ++c) {
            const MapPicture* p = row.pictures[c];
            if (!p) continue;
            std::size_t left = picturesLeft + c * (cellWidth + gap);
            placePicture(sheet, *p, left, top);
        }
    }
    return sheet;
}

}  // namespace sim::maps::drawing
