/*
 * Builds the names of a town's features by drawing words from pools set up once in the
 * constructor. Streets, parks and stations join a root with a kind or suffix, waters do the same
 * with their own words, and the rest use whole names from a list. The pools and the coin tosses
 * for suffixes share the caller's random source, so the names depend on that source and on the
 * order of the calls.
 */
#include "sim/maps/drawing/scene_names.h"

namespace sim::maps::drawing {

// Keeps a reference to the random source, which must outlive this object. The pools are
// constructed in the order the class declares them, whatever the order written here, and each is
// handed the same source.
SceneNames::SceneNames(SceneRandom& random)
    : random_(random),
      roots_({"Elm",    "Oak",    "Birch",  "Cedar",    "Maple",  "Willow",  "Chestnut", "Ash",
              "Hazel",  "Alder",  "Poplar", "Rowan",    "Linden", "Juniper", "Holly",    "Aspen",
              "Laurel", "Mill",   "Church", "Market",   "Castle", "Garden",  "Harbour",  "Orchard",
              "Quarry", "Tanner", "Weaver", "Baker",    "Cooper", "Mason",   "Potter",   "Lantern",
              "Bell",   "Copper", "Salt",   "Fletcher", "Chapel", "Meadow",  "Beacon",   "Ferry"},
             random),
      localKinds_({"Street", "Lane", "Way", "Row", "Walk", "Place", "Terrace", "Close"}, random),
      arterialKinds_({"Avenue", "Boulevard", "Parkway"}, random),
      highways_({"Ring Road", "Coast Highway", "Northern Expressway", "Valley Motorway", "Route 9",
                 "Route 17", "Eastern Bypass"},
                random),
      waters_({"Silver", "Amber", "Wren", "Otter", "Heron", "Kestrel", "Larch", "Swan", "Mistle",
               "Teal"},
              random),
      parkKinds_({"Park", "Gardens", "Common", "Green", "Fields"}, random),
      attractions_({"Museum of Maps", "Old Lighthouse", "Clock Tower", "Art Gallery", "Observatory",
                    "Botanic House"},
                   random),
      businesses_({"Corner Bakery", "Book Exchange", "Night Market", "Coffee Roasters",
                   "Picture House", "Hardware Store", "Flower Shop", "Tea Rooms"},
                  random),
      offices_({"Town Hall", "Post Office", "Court House", "Fire Station", "Public Library",
                "Police Station", "Records Office"},
               random),
      clinics_({"General Hospital", "Health Centre", "Pharmacy", "Dental Clinic", "Eye Clinic",
                "Children's Hospital"},
               random),
      schools_({"Grammar School", "Primary School", "Art College", "Music School",
                "Technical College", "Language School"},
               random),
      lines_({"Harbour Line", "Blue Line", "Valley Line", "Circle Line", "Coast Line"}, random),
      localities_({"Westbrook", "Ashford", "Millbury", "Thornhill", "Redcliff", "Elmstead",
                   "Fairhaven", "Stonebridge", "Brightwater", "Kingsmere", "Oakridge", "Lowmoor"},
                  random),
      neighbourhoods_({"Old Town", "Harbourside", "The Docks", "North End", "Market Quarter",
                       "Riverside", "Hilltop", "Chapel Fields"},
                      random) {}

// Uniqueness is asked of the root alone; the kind may come round again, as in "Cedar Lane" and
// "Mill Lane". The 40 roots also serve arterials, parks and stations, so every such name uses up
// the same supply.
std::string SceneNames::local() {
    return roots_.takeUnique() + " " + localKinds_.take();
}
std::string SceneNames::arterial() {
    return roots_.takeUnique() + " " + arterialKinds_.take();
}
std::string SceneNames::highway() {
    return highways_.takeUnique();
}
// Rivers, coasts and lakes share the ten water words, so a river and a lake ask the same pool for
// different words.
std::string SceneNames::river() {
    return waters_.takeUnique() + " River";
}
std::string SceneNames::coast() {
    return waters_.takeUnique() + (random_.chance(0.5) ? " Bay" : " Sound");
}
std::string SceneNames::lake() {
    // The toss picks the form first, and just one branch runs, so a lake takes a single word
    // either way: "Lake Amber" or "Amber Mere".
    return random_.chance(0.5) ? "Lake " + waters_.takeUnique() : waters_.takeUnique() + " Mere";
}
std::string SceneNames::park() {
    return roots_.takeUnique() + " " + parkKinds_.take();
}
std::string SceneNames::place(Feature pointOfInterest) {
    switch (pointOfInterest) {
        case Feature::Attraction:
            return attractions_.takeUnique();
        case Feature::Business:
            return businesses_.takeUnique();
        case Feature::Government:
            return offices_.takeUnique();
        case Feature::Medical:
            return clinics_.takeUnique();
        // Catches School and also any feature without a case above, so passing Park, for instance,
        // would yield a school's name. A new kind of point of interest needs its own case and
        // pool.
        default:
            return schools_.takeUnique();
    }
}
// The suffix follows the root directly, giving "Mill Station" or "Mill Junction", with no street
// kind between them.
std::string SceneNames::station() {
    return roots_.takeUnique() + (random_.chance(0.5) ? " Station" : " Junction");
}
std::string SceneNames::railLine() {
    return lines_.takeUnique();
}
// Localities and neighbourhoods have separate pools of whole names, twelve and eight, so drawing
// one kind leaves the other's supply untouched.
std::string SceneNames::locality() {
    return localities_.takeUnique();
}
std::string SceneNames::neighbourhood() {
    return neighbourhoods_.takeUnique();
}

}  // namespace sim::maps::drawing
