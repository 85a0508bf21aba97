/*
 * Spreads a toolkit's named colours and road widths over the table that drawing reads by feature
 * and element. For each feature, area() or line() writes the geometry elements and label() writes
 * the text and icon elements; the two sets do not overlap, so their order does not matter.
 * Whatever is not written keeps the defaults of ElementStyle: black, shown, weight 0.
 */
#include "sim/maps/drawing/map_look.h"

namespace sim::maps::drawing {

namespace {

// Sets colours only; visibility and weight stay as they were.
void label(SceneStyle& style, Feature f, const Rgb& text, const Rgb& halo, const Rgb& icon) {
    style.at(f, Element::TextFill).colour = text;
    style.at(f, Element::TextStroke).colour = halo;
    style.at(f, Element::Icon).colour = icon;
}

void area(SceneStyle& style, Feature f, const Rgb& fill) {
    style.at(f, Element::Fill).colour = fill;
    style.at(f, Element::Stroke).colour = fill;  // no outline unless a weight is given
}

// Replaces both entries whole, visibility included, unlike area() and label().
void line(SceneStyle& style, Feature f, const Rgb& fill, const Rgb& stroke, double width,
          double outline) {
    style.at(f, Element::Fill) = {fill, Visibility::On, width};
    style.at(f, Element::Stroke) = {stroke, Visibility::On, outline};
}

}  // namespace

SceneStyle sceneStyle(const MapColours& c, const RoadWidths& roads) {
    SceneStyle style;
    area(style, Feature::Land, c.land);
    area(style, Feature::Blocks, c.blocks);
    area(style, Feature::Water, c.water);
    area(style, Feature::Park, c.park);
    line(style, Feature::Highway, c.highwayFill, c.highwayStroke, roads.highway, 1);
    line(style, Feature::Arterial, c.arterialFill, c.arterialStroke, roads.arterial, 1);
    line(style, Feature::Local, c.localFill, c.localStroke, roads.local, 1);
    // RoadWidths has no slot for rails, so their width is fixed here. The outline of 0 is not
    // drawn, but its colour is ready should a rule give it a weight.
    line(style, Feature::TransitLine, c.transitLine, c.transitLine, 1.5, 0);
    area(style, Feature::Station, c.stationIcon);

    label(style, Feature::Land, c.roadText, c.labelHalo, c.poiIcon);
    label(style, Feature::Blocks, c.roadText, c.labelHalo, c.poiIcon);
    label(style, Feature::Water, c.waterText, c.labelHalo, c.waterText);
    label(style, Feature::Park, c.parkText, c.labelHalo, c.park);
    // The kinds of points of interest look alike here; they have separate entries so that a rule
    // can change one kind alone.
    for (Feature poi : {Feature::Attraction, Feature::Business, Feature::Government,
                        Feature::Medical, Feature::School}) {
        area(style, poi, c.blocks);
        label(style, poi, c.poiText, c.labelHalo, c.poiIcon);
    }
    label(style, Feature::Highway, c.highwayText, c.labelHalo, c.highwayFill);
    label(style, Feature::Arterial, c.roadText, c.labelHalo, c.arterialFill);
    label(style, Feature::Local, c.roadText, c.labelHalo, c.localFill);
    label(style, Feature::TransitLine, c.poiText, c.labelHalo, c.transitLine);
    label(style, Feature::Station, c.poiText, c.labelHalo, c.stationIcon);
    label(style, Feature::Locality, c.localityText, c.labelHalo, c.localityText);
    label(style, Feature::Neighbourhood, c.roadText, c.labelHalo, c.roadText);
    area(style, Feature::Locality, c.land);
    area(style, Feature::Neighbourhood, c.land);
    return style;
}

}  // namespace sim::maps::drawing
